#pragma once

// Splitting typed text into characters, as Haiku sends one B_KEY_DOWN per character.
// Pure; any thread.

#include <SupportDefs.h>

#include <cstddef>

namespace wf {

// Copies the UTF-8 character that starts text (1 to 4 bytes; a stray byte counts as one;
// it stops at the terminating zero) into bytes, zero-terminated, and returns how many
// bytes of text it took. bytes holds at least kUtf8CharacterBytes.
constexpr size_t kUtf8CharacterBytes = 5;
size_t CopyUtf8Character(const char* text, char* bytes);

} // namespace wf
