// BDataIO and BPositionIO: streams of bytes, read and written at a position.
// Read/Write return the byte count or a negative error.
#ifndef WF_DATA_IO_H
#define WF_DATA_IO_H

#include <sys/types.h>

#include <SupportDefs.h>

class BDataIO
{
public:
	virtual ~BDataIO() {}
	virtual ssize_t Read(void* buffer, size_t size) = 0;
	virtual ssize_t Write(const void* buffer, size_t size) = 0;
};

class BPositionIO : public BDataIO
{
public:
	ssize_t Read(void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;
	// whence: SEEK_SET, SEEK_CUR or SEEK_END; returns the new position or an error.
	virtual off_t Seek(off_t position, uint32 seekMode) = 0;
	virtual off_t Position() const = 0;
	virtual status_t SetSize(off_t size) = 0;
	virtual status_t GetSize(off_t* size) const = 0;
};

#endif
