#pragma once

// The record that identifies this client application to the service, and its settings
// file: "key=value" lines with the keys partnerUser, partnerPassword, deviceModel,
// requestKey, responseKey and serviceHost. partnerUser and deviceModel have defaults; the
// secrets and the host are issued by the service and have none. The program ships no
// values. Reading never prints anything; error texts name the file and the keys, never a
// value.

#include <string>
#include <string_view>

struct PartnerProfile
{
	std::string partnerUser = "android";
	std::string partnerPassword;
	std::string deviceModel = "android-generic";
	std::string requestKey;
	std::string responseKey;
	std::string serviceHost;

	// The keys without a value, in the order above, joined by ", "; empty when complete.
	std::string MissingKeys() const;

	// $HOME/config/settings/Wrenfold/partner ("" for HOME gives the path from "/"), unless
	// that file does not exist and $XDG_CONFIG_HOME/wrenfold/partner does (with
	// $HOME/.config for an XDG_CONFIG_HOME that is unset, empty or not absolute).
	static std::string DefaultPath();

	// Reads `path` over the defaults. Lines are split at line feeds, a carriage return
	// before one is dropped, the value is everything after the first "=", and blank lines,
	// lines starting with "#" and unknown keys are skipped. False, with a text naming the
	// file and every missing key, when the file cannot be read or a value is missing.
	bool Load(const std::string& path, std::string& error);
	// The lines of a profile's text, read over the current values as Load reads them.
	void Parse(std::string_view text);
};
