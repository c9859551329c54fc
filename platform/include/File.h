// BFile: a regular file opened for reading and/or writing.
//
// Open modes combine one of B_READ_ONLY, B_WRITE_ONLY, B_READ_WRITE with B_CREATE_FILE,
// B_ERASE_FILE, B_FAIL_IF_EXISTS and B_OPEN_AT_END. New files get mode 0666 less the
// umask. Opening a directory fails with B_IS_A_DIRECTORY. Write writes everything unless
// an error stops it. One thread at a time.
#ifndef WF_FILE_H
#define WF_FILE_H

#include <DataIO.h>
#include <Node.h>

class BFile : public BNode, public BPositionIO
{
public:
	BFile();
	BFile(const char* path, uint32 openMode);
	BFile(const entry_ref* ref, uint32 openMode);
	BFile(const BEntry* entry, uint32 openMode);
	virtual ~BFile();

	status_t SetTo(const char* path, uint32 openMode);
	status_t SetTo(const entry_ref* ref, uint32 openMode);
	status_t SetTo(const BEntry* entry, uint32 openMode);
	void Unset() override;

	bool IsReadable() const;
	bool IsWritable() const;

	ssize_t Read(void* buffer, size_t size) override;
	ssize_t ReadAt(off_t location, void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;
	ssize_t WriteAt(off_t location, const void* buffer, size_t size) override;
	off_t Seek(off_t offset, uint32 seekMode) override;
	off_t Position() const override;
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

private:
	uint32 fMode;
};

#endif
