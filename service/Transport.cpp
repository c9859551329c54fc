/*
 * Turns failure reasons into phrases and scans a reply header for its declared length.
 */
#include "Transport.h"

#include <cctype>

const char* TransportErrorText(TransportError error)
{
	switch (error) {
	case TransportError::kNone:
		return "";
	case TransportError::kBadAddress:
		return "bad address";
	case TransportError::kUnresolved:
		return "host not found";
	case TransportError::kUnreachable:
		return "no connection";
	case TransportError::kCertificate:
		return "certificate not trusted";
	case TransportError::kHandshake:
		return "secure connection failed";
	case TransportError::kTimedOut:
		return "timed out";
	case TransportError::kTooSlow:
		return "too slow";
	case TransportError::kTooLarge:
		return "reply too large";
	case TransportError::kCutOff:
		return "reply cut off";
	case TransportError::kNoReply:
		return "no reply";
	case TransportError::kTooManyRedirects:
		return "too many redirects";
	case TransportError::kStopped:
		return "stopped";
	}
	return "";
}

int64_t DeclaredContentLength(std::string_view header)
{
	static constexpr std::string_view kName = "content-length:";
	size_t lineStart = 0;
	while (lineStart < header.size()) {
		size_t lineEnd = header.find("\r\n", lineStart);
		if (lineEnd == std::string_view::npos)
			lineEnd = header.size();
		std::string_view line = header.substr(lineStart, lineEnd - lineStart);
		// After the last line this lies past the end of the header, which ends the loop.
		lineStart = lineEnd + 2;
		if (line.size() < kName.size())
			continue;
		bool matches = true;
		for (size_t i = 0; i < kName.size() && matches; i++)
			matches = tolower(static_cast<unsigned char>(line[i])) == kName[i];
		if (!matches)
			continue;
		size_t i = kName.size();
		while (i < line.size() && line[i] == ' ')
			i++;
		int64_t value = 0;
		size_t digits = 0;
		for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; i++, digits++) {
			// Tested before multiplying, so the sum cannot overflow: the largest value let
			// through, 922337203685477579, still fits with a 9 appended. One more is refused,
			// whatever digit follows.
			if (value > (INT64_MAX - 9) / 10)
				return kLengthBeyondAny;
			value = value * 10 + (line[i] - '0');
		}
		// The first matching line decides. "12abc" gives 12, while "-5" or a tab before the number
		// leaves no digits and gives -1, without looking at later lines.
		return digits > 0 ? value : -1;
	}
	return -1;
}
