/*
 * Finds, reads and checks the settings that identify the client to the service. Load reads the
 * whole file, lets Parse overwrite the members line by line, then uses MissingKeys to decide
 * whether the result is complete. Parse reports nothing itself, so a bad line shows only as a
 * missing key.
 */
#include "PartnerProfile.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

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
	const std::string homeDir = home != nullptr ? home : "";
	const std::string settings = homeDir + "/config/settings/Wrenfold/partner";
	struct stat info;
	// Only existence is tested, so an unreadable file here still wins over the XDG one and Load
	// then fails on it.
	if (stat(settings.c_str(), &info) == 0)
		return settings;
	const char* config = getenv("XDG_CONFIG_HOME");
	const std::string xdg =
	    (config != nullptr && config[0] == '/' ? std::string(config) : homeDir + "/.config") +
	    "/wrenfold/partner";
	// With neither file present the first path is returned, so Load's error names that one.
	return stat(xdg.c_str(), &info) == 0 ? xdg : settings;
}

void PartnerProfile::Parse(std::string_view text)
{
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		std::string_view line =
		    text.substr(start, end == std::string_view::npos ? end : end - start);
		// A last line without a line feed must end the loop here: npos + 1 would wrap to 0 and
		// start over.
		start = end == std::string_view::npos ? text.size() : end + 1;
		if (!line.empty() && line.back() == '\r')
			line.remove_suffix(1);
		if (line.empty() || line[0] == '#')
			continue;
		size_t equals = line.find('=');
		if (equals == std::string_view::npos)
			continue;
		std::string_view key = line.substr(0, equals);
		// Nothing is trimmed: "requestKey=a=b" gives "a=b", and "deviceModel=" replaces the
		// default with an empty value, which MissingKeys then reports. A repeated key keeps its
		// last value.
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
	// Values read here stay in the object even when false is returned below.
	Parse(text);
	std::string missing = MissingKeys();
	if (!missing.empty()) {
		error = "The partner profile " + path + " lacks " + missing;
		return false;
	}
	error.clear();
	return true;
}
