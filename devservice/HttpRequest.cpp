/*
 * Splits the head of one HTTP request into its parts and answers questions about them. ParseHead
 * has to run first: it fills the method, target, version and header list that the other methods
 * read. Path and Query work on the stored target again at each call, and ContentLength goes
 * through HasHeader and Header. When ParseHead returns false, the fields may still hold what was
 * read up to that point, so callers must go by the result.
 */
#include "HttpRequest.h"

#include <cstdint>
#include <strings.h>

namespace devservice {

namespace {

bool IsTokenChar(char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
	       std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view Trim(std::string_view text)
{
	while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
		text.remove_prefix(1);
	while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
		text.remove_suffix(1);
	return text;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
	// The sizes are compared first because the views need not end in a null byte; strncasecmp then
	// stays inside both.
	return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

bool HttpRequest::ParseHead(std::string_view head)
{
	fMethod.clear();
	fTarget.clear();
	fVersion.clear();
	fHeaders.clear();

	size_t lineEnd = head.find("\r\n");
	std::string_view line = head.substr(0, lineEnd);
	const size_t firstSpace = line.find(' ');
	const size_t secondSpace =
	    firstSpace == std::string_view::npos ? firstSpace : line.find(' ', firstSpace + 1);
	// Exactly two spaces are accepted: "GET /a b HTTP/1.1" has three and fails. Without a first
	// space, secondSpace is npos as well, so one test covers both.
	if (firstSpace == 0 || secondSpace == std::string_view::npos ||
	    line.find(' ', secondSpace + 1) != std::string_view::npos)
		return false;
	std::string_view method = line.substr(0, firstSpace);
	std::string_view target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
	std::string_view version = line.substr(secondSpace + 1);
	for (char c : method) {
		if (!IsTokenChar(c))
			return false;
	}
	if (target.empty() || target.front() != '/' || (version != "HTTP/1.1" && version != "HTTP/1.0"))
		return false;
	// Read as unsigned, bytes from 0x80 up pass; as negative chars they would be refused as
	// control characters.
	for (unsigned char c : target) {
		if (c <= ' ' || c == 0x7f)
			return false;
	}
	fMethod = method;
	fTarget = target;
	fVersion = version;

	while (lineEnd != std::string_view::npos) {
		const size_t start = lineEnd + 2;
		lineEnd = head.find("\r\n", start);
		line = head.substr(start, lineEnd == std::string_view::npos ? head.npos : lineEnd - start);
		const size_t colon = line.find(':');
		// An empty line has no colon and fails too, so the head must come without its closing CR
		// LF.
		if (colon == 0 || colon == std::string_view::npos)
			return false;
		const std::string_view name = line.substr(0, colon);
		for (char c : name) {
			if (!IsTokenChar(c))
				return false;
		}
		const std::string_view value = Trim(line.substr(colon + 1));
		for (unsigned char c : value) {
			if ((c < ' ' && c != '\t') || c == 0x7f)
				return false;
		}
		fHeaders.emplace_back(name, value);
	}
	return true;
}

std::string HttpRequest::Path() const
{
	return fTarget.substr(0, fTarget.find('?'));
}

HttpRequest::Parameters HttpRequest::Query() const
{
	Parameters parameters;
	const size_t mark = fTarget.find('?');
	if (mark == std::string::npos)
		return parameters;
	std::string_view query = std::string_view(fTarget).substr(mark + 1);
	// "a=1&&b" gives (a, 1), an empty pair and (b, empty). A trailing "&" adds nothing, because
	// the remainder is then empty.
	while (!query.empty()) {
		const size_t amp = query.find('&');
		const std::string_view pair = query.substr(0, amp);
		const size_t equals = pair.find('=');
		if (equals == std::string_view::npos)
			parameters.emplace_back(std::string(pair), std::string());
		else
			parameters.emplace_back(std::string(pair.substr(0, equals)),
			                        std::string(pair.substr(equals + 1)));
		if (amp == std::string_view::npos)
			break;
		query.remove_prefix(amp + 1);
	}
	return parameters;
}

std::string HttpRequest::Header(std::string_view name) const
{
	for (const auto& [key, value] : fHeaders) {
		if (EqualNoCase(key, name))
			return value;
	}
	return std::string();
}

bool HttpRequest::HasHeader(std::string_view name) const
{
	for (const auto& header : fHeaders) {
		if (EqualNoCase(header.first, name))
			return true;
	}
	return false;
}

bool HttpRequest::ContentLength(size_t& length) const
{
	length = 0;
	if (!HasHeader("Content-Length"))
		return true;
	const std::string value = Header("Content-Length");
	// Twelve digits, at most 999999999999, cannot overflow the uint64_t sum below. An empty value
	// is refused, whereas an absent header has already returned 0; Header alone could not tell the
	// two apart.
	if (value.empty() || value.size() > 12)
		return false;
	uint64_t number = 0;
	for (char c : value) {
		if (c < '0' || c > '9')
			return false;
		number = number * 10 + (c - '0');
	}
	length = number;
	return true;
}

} // namespace devservice
