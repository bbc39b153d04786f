#pragma once
// A file that appears complete or not at all: everything goes to a hidden
// temporary file beside `path`; Commit flushes it to disk and renames it over
// `path` (keeping the permission bits of the file it replaces; when `path` is
// a symbolic link, over the file it points to, so the link stays). Destroyed
// without a Commit (an error, an exception) it removes the temporary file, so
// the previous file stays as it was. Writers that need a path of their own
// (a database library) may write to TempPath() while the stream is open.
// Raises EFCreateError when the temporary file cannot be made or renamed,
// EWriteError when its data cannot reach the disk.
#include <cstdio>
#include <string>

#include "core/stream.h"

namespace core {

class TAtomicFileStream : public TStream {
public:
    explicit TAtomicFileStream(const std::string& path);
    ~TAtomicFileStream() override;
    TAtomicFileStream(const TAtomicFileStream&) = delete;
    TAtomicFileStream& operator=(const TAtomicFileStream&) = delete;
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return SeekFile(FFile, offset, origin); }
    void Truncate() override { TruncateFile(FFile); }
    const std::string& TempPath() const { return FTemp; }
    void Commit();

private:
    std::string FPath, FTemp;
    std::FILE* FFile = nullptr;
};

} // namespace core
