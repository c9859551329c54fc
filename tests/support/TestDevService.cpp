/*
 * Runs a development service with its CA path in a scratch directory, points SSL_CERT_FILE there
 * once it has started, and reads its request log back as accepted flags.
 */
#include "TestDevService.h"

#include <cstdlib>

namespace wftest {

TestDevService::TestDevService(const char* name) : fScratch(name)
{
}

TestDevService::~TestDevService()
{
	fService.reset();
}

bool TestDevService::Start(devservice::Options options)
{
	fService.reset();
	options.caPemPath = CaPath();
	fService = std::make_unique<devservice::DevService>(options);
	if (!fService->Start())
		return false;
	// Holds for the whole process and replaces any earlier value; it stays set after this object
	// goes.
	setenv("SSL_CERT_FILE", options.caPemPath.c_str(), 1);
	return true;
}

std::vector<bool> Answers(const devservice::DevService& service, const std::string& method)
{
	std::vector<bool> answers;
	for (const devservice::LoggedRequest& request : service.Requests()) {
		if (request.method == method)
			answers.push_back(request.accepted);
	}
	return answers;
}

} // namespace wftest
