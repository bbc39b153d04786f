/*
 * Implements the stream classes. Generic helpers on TStream are built from Read, Write and Seek;
 * alongside them are an in-memory stream that grows as it is written, a read-only view over
 * borrowed bytes, and a stdio-backed file stream. Short transfers in ReadBuffer and WriteBuffer,
 * bad seeks and failed truncation or flushing raise EStreamError subclasses. LoadFile and
 * SaveFileAtomically read or write a whole file in one call.
 */
#include "core/stream.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/atomic_file.h"
#include "core/exception.h"

namespace core {

// Open and create failures get their own classes under EFilerError, named only in this file.
CORE_DECLARE_EXCEPTION(EFOpenError, EFilerError);
CORE_DECLARE_EXCEPTION(EFCreateError, EFilerError);

// A stream that does not override Truncate cannot be cut.
void TStream::Truncate() { throw EStreamError(std::string_view("Stream write error")); }

int64_t TStream::Size()
{
    // Size seeks to the end and back, so the position is unchanged after the call.
    const int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

int64_t TStream::Remaining()
{
    const int64_t r = Size() - Position();
    // A position past the end, which Seek allows, would otherwise give a negative count.
    return r < 0 ? 0 : r;
}

void TStream::ReadBuffer(void* buffer, size_t count)
{
    // A zero count never calls Read or Write, so it cannot fail.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError(std::string_view("Stream read error"));
}

void TStream::WriteBuffer(const void* buffer, size_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError(std::string_view("Stream write error"));
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // A count of 0 rewinds the source and copies all of it.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // 64 KiB on the stack per call. ReadBuffer raises if the source runs out before count bytes
    // have been copied.
    uint8_t buf[65536];
    int64_t left = count;
    while (left > 0) {
        const size_t n = static_cast<size_t>(left < static_cast<int64_t>(sizeof buf) ? left : sizeof buf);
        source.ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        left -= static_cast<int64_t>(n);
    }
    return count;
}

namespace {
int64_t NewPosition(int64_t cur, int64_t size, int64_t offset, TSeekOrigin origin)
{
    int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? cur : size;
    // Rejects a result below 0 and one that would overflow. Example: base 10 with offset -11
    // raises, while positions past the end are allowed.
    if ((offset < 0 && base < -offset) || (offset > 0 && base > INT64_MAX - offset))
        throw EStreamError(std::string_view("Stream seek error"));
    return base + offset;
}
} // namespace

size_t TMemoryStream::Read(void* buffer, size_t count)
{
    if (FPos >= FData.size())
        return 0;
    const size_t n = std::min(count, FData.size() - FPos);
    std::memcpy(buffer, FData.data() + FPos, n);
    FPos += n;
    return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count)
{
    if (count == 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // At the end the bytes are appended. Elsewhere the vector grows if needed and the bytes
    // overwrite in place.
    if (FPos == FData.size()) {
        // appending: no clearing of the room first
        FData.insert(FData.end(), bytes, bytes + count);
        FPos += count;
        return count;
    }
    // After a seek past the end, resize fills the gap with zeros.
    if (FPos + count > FData.size())
        FData.resize(FPos + count);
    std::memcpy(FData.data() + FPos, buffer, count);
    FPos += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    FPos = static_cast<size_t>(NewPosition(static_cast<int64_t>(FPos), Size(), offset, origin));
    return static_cast<int64_t>(FPos);
}

size_t TBytesView::Read(void* buffer, size_t count)
{
    if (FPos >= FSize)
        return 0;
    const size_t n = std::min(count, FSize - FPos);
    std::memcpy(buffer, FData + FPos, n);
    FPos += n;
    return n;
}

int64_t TBytesView::Seek(int64_t offset, TSeekOrigin origin)
{
    FPos = static_cast<size_t>(NewPosition(static_cast<int64_t>(FPos), Size(), offset, origin));
    return static_cast<int64_t>(FPos);
}

TFileStream::TFileStream(const std::string& path, TFileMode mode)
{
    // "w+b" creates or empties the file and opens it for reading and writing; "rb" opens it
    // read-only.
    FFile = std::fopen(path.c_str(), mode == TFileMode::fmCreate ? "w+b" : "rb");
    if (!FFile) {
        // errno is read before anything else can change it. Raise never returns, so only one of
        // the two throws runs.
        const char* why = std::strerror(errno);
        if (mode == TFileMode::fmCreate)
            Raise<EFCreateError>("Cannot create file \"{}\". {}", path, why);
        Raise<EFOpenError>("Cannot open file \"{}\". {}", path, why);
    }
}

TFileStream::~TFileStream()
{
    if (FFile)
        std::fclose(FFile);
}

// Short counts on error or end of file are returned as they are, and ReadBuffer and WriteBuffer
// turn them into exceptions.
size_t TFileStream::Read(void* buffer, size_t count) { return std::fread(buffer, 1, count, FFile); }
size_t TFileStream::Write(const void* buffer, size_t count) { return std::fwrite(buffer, 1, count, FFile); }

int64_t SeekFile(std::FILE* file, int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    if (fseeko(file, offset, whence) != 0)
        throw EStreamError(std::string_view("Stream seek error"));
    // The new offset comes from ftello after a successful seek.
    return ftello(file);
}

void TruncateFile(std::FILE* file)
{
    const off_t at = ftello(file);
    // Pending buffered bytes are flushed before the file is cut at the current offset.
    if (at < 0 || std::fflush(file) != 0 || ::ftruncate(fileno(file), at) != 0)
        throw EStreamError(std::string_view("Stream write error"));
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) { return SeekFile(FFile, offset, origin); }

void TFileStream::Truncate() { TruncateFile(FFile); }

void TFileStream::Flush()
{
    // fflush moves stdio's buffer to the system, and fsync moves the system's cache to the disk.
    if (std::fflush(FFile) != 0 || fsync(fileno(FFile)) != 0)
        throw EWriteError(std::string_view("Stream write error"));
}

void SaveFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    TAtomicFileStream f(path);
    f.WriteBuffer(bytes.data(), bytes.size());
    // Commit runs only after every byte is written, because an exception from WriteBuffer skips
    // it.
    f.Commit();
}

int64_t TFileStream::RegularFileSize() const
{
    struct stat st {};
    // -1 is also returned when fstat fails.
    if (fstat(fileno(FFile), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

std::vector<uint8_t> LoadFile(const std::string& path)
{
    TFileStream f(path, TFileMode::fmOpenRead);
    std::vector<uint8_t> out;
    // a regular file's size is reserved at once; its bytes come in pieces
    // through a small buffer, so that the large one is written once (not
    // cleared first and filled after); whatever follows the size (a file
    // still growing, a pipe) comes the same way
    const int64_t size = f.RegularFileSize();
    // An empty or non-regular file reserves nothing and is read in pieces only.
    if (size > 0) {
        out.reserve(static_cast<size_t>(size));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        // a large file's bytes on huge pages where the system has them
        constexpr uintptr_t kHuge = uintptr_t{2} << 20;
        // Rounds the start up and the end down to 2 MiB boundaries, so only whole huge pages
        // inside the reserved block are advised.
        const auto begin = (reinterpret_cast<uintptr_t>(out.data()) + kHuge - 1) & ~(kHuge - 1);
        const auto end = (reinterpret_cast<uintptr_t>(out.data()) + out.capacity()) & ~(kHuge - 1);
        if (end > begin)
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
    }
    constexpr size_t kPiece = size_t{256} << 10;
    const std::unique_ptr<uint8_t[]> buf(new uint8_t[kPiece]);
    size_t n;
    // Reads until Read returns 0, so bytes beyond the reported size are kept too.
    while ((n = f.Read(buf.get(), kPiece)) > 0)
        out.insert(out.end(), buf.get(), buf.get() + n);
    return out;
}

} // namespace core
