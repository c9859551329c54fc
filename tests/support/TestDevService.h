#pragma once

// A development service for one test, its CA written into a scratch directory of its own
// and trusted through SSL_CERT_FILE, as the program trusts the system's CAs. Stopped before
// its directory is removed. Used from the test's thread.

#include <memory>
#include <string>
#include <vector>

#include "DevService.h"
#include "ScratchDir.h"

namespace wftest {

class TestDevService
{
public:
	explicit TestDevService(const char* name = "wf-devservice");
	~TestDevService();

	// Starts the service with options (their CA path replaced), stopping one that runs;
	// false when it does not start.
	bool Start(devservice::Options options = devservice::Options());

	devservice::DevService& operator*() { return *fService; }
	devservice::DevService* operator->() { return fService.get(); }
	const devservice::DevService* operator->() const { return fService.get(); }
	std::string CaPath() const { return fScratch.File("ca.pem"); }
	const ScratchDir& Scratch() const { return fScratch; }

private:
	ScratchDir fScratch;
	std::unique_ptr<devservice::DevService> fService;
};

// The service's answers to `method` so far, in order: true for each one it accepted.
std::vector<bool> Answers(const devservice::DevService& service, const std::string& method);

} // namespace wftest
