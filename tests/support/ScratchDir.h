#pragma once

// A fresh directory under the temporary directory for one test, removed with everything in
// it when the object goes. Path() is empty when the directory could not be made.

#include <string>

namespace wftest {

class ScratchDir
{
public:
	// name: the start of the directory's name, so that a leftover shows whose it is.
	explicit ScratchDir(const char* name = "wf-test");
	~ScratchDir();
	ScratchDir(const ScratchDir&) = delete;
	ScratchDir& operator=(const ScratchDir&) = delete;

	const std::string& Path() const { return fPath; }
	std::string File(const std::string& name) const { return fPath + "/" + name; }

private:
	std::string fPath;
};

} // namespace wftest
