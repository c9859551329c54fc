#pragma once

// The settings file of the remembered sign-in: line 1 the e-mail address; a file in the
// earlier form also has the password in clear on line 2. Lines end at a line feed only.
//
// The file may sit in the shared temporary folder (when HOME is unset), where anyone can
// plant something under its name first, so it is read and written as OwnFile.h tells:
// only when it is a regular file of this user's own. Any thread; nothing is printed.

#include <string>
#include <string_view>

// More than any address; the rest of a larger file is not read.
constexpr size_t kMaxCredentialsBytes = 64 * 1024;

// Line 1 into `email`, line 2 (empty when there is none) into `password`.
void ParseCredentials(std::string_view text, std::string& email, std::string& password);

// The file's text, at most kMaxCredentialsBytes of it; false when it cannot be opened or is
// not a file this user may trust.
bool LoadCredentialsFile(const std::string& path, std::string& text);

// Writes "email" and a line feed over the file, created private to the user; false when
// it cannot be, or something that is not such a file stands at `path` (it is left alone).
bool SaveCredentialsFile(const std::string& path, const std::string& email);
