#pragma once

// The service's texts for the user's eyes. The reply readers hand texts on with their JSON
// escapes as they stand, and the model, the tokens and the "[DEBUG] " lines keep them so;
// the views decode them when they show a name, a track or a message. Pure; any thread.

#include <string>
#include <string_view>

// `text` with its JSON escapes decoded: \" \\ \/ \b \f \n \r \t and \uXXXX (a surrogate
// pair as one character) become UTF-8. An escape that is not valid JSON (an unknown letter,
// a \u without four hex digits, a lone surrogate, a backslash at the end), and \u0000,
// which would end the text where it is shown, become U+FFFD. Other bytes pass unchanged.
std::string DecodeJsonEscapes(std::string_view text);
