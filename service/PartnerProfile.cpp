#include "PartnerProfile.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

std::string PartnerProfile::MissingKeys() const
{
	const std::pair<const char*, const std::string*> fields[] = {
	    {"partnerUser", &partnerUser}, {"partnerPassword", &partnerPassword},
	    {"deviceModel", &deviceModel}, {"requestKey", &requestKey},
	    {"responseKey", &responseKey}, {"serviceHost", &serviceHost},
	};
	std::string missing;
	for (const auto& [name, value] : fields) {
		if (!value->empty())
			continue;
		if (!missing.empty())
			missing += ", ";
		missing += name;
	}
	return missing;
}

std::string PartnerProfile::DefaultPath()
{
	const char* home = getenv("HOME");
	return std::string(home != nullptr ? home : "") + "/config/settings/Wrenfold/partner";
}

void PartnerProfile::Parse(std::string_view text)
{
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		std::string_view line =
		    text.substr(start, end == std::string_view::npos ? end : end - start);
		start = end == std::string_view::npos ? text.size() : end + 1;
		if (!line.empty() && line.back() == '\r')
			line.remove_suffix(1);
		if (line.empty() || line[0] == '#')
			continue;
		size_t equals = line.find('=');
		if (equals == std::string_view::npos)
			continue;
		std::string_view key = line.substr(0, equals);
		std::string value(line.substr(equals + 1));
		if (key == "partnerUser")
			partnerUser = value;
		else if (key == "partnerPassword")
			partnerPassword = value;
		else if (key == "deviceModel")
			deviceModel = value;
		else if (key == "requestKey")
			requestKey = value;
		else if (key == "responseKey")
			responseKey = value;
		else if (key == "serviceHost")
			serviceHost = value;
	}
}

bool PartnerProfile::Load(const std::string& path, std::string& error)
{
	std::ifstream file(path, std::ios::binary);
	if (!file) {
		PartnerProfile empty;
		error =
		    "Cannot read the partner profile " + path + " (it needs " + empty.MissingKeys() + ")";
		return false;
	}
	std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	Parse(text);
	std::string missing = MissingKeys();
	if (!missing.empty()) {
		error = "The partner profile " + path + " lacks " + missing;
		return false;
	}
	error.clear();
	return true;
}
