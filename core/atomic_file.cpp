#include "core/atomic_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/exception.h"

namespace core {

CORE_DECLARE_EXCEPTION(EFCreateError, EFilerError);

TAtomicFileStream::TAtomicFileStream(const std::string& path)
    : FPath(path), FTemp(path + ".tmp" + std::to_string(::getpid()))
{
    FFile = std::fopen(FTemp.c_str(), "w+b");
    if (!FFile)
        Raise<EFCreateError>("Cannot create file \"{}\". {}", path, std::strerror(errno));
}

TAtomicFileStream::~TAtomicFileStream()
{
    if (FFile) {
        std::fclose(FFile);
        ::unlink(FTemp.c_str());
    }
}

size_t TAtomicFileStream::Read(void* buffer, size_t count) { return std::fread(buffer, 1, count, FFile); }
size_t TAtomicFileStream::Write(const void* buffer, size_t count) { return std::fwrite(buffer, 1, count, FFile); }

int64_t TAtomicFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    if (fseeko(FFile, offset, whence) != 0)
        throw EStreamError(std::string_view("Stream seek error"));
    return ftello(FFile);
}

void TAtomicFileStream::Commit()
{
    if (!FFile)
        throw EWriteError(std::string_view("Stream write error"));
    struct stat old {};
    if (::stat(FPath.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fileno(FFile), old.st_mode & 07777);
    const bool written = std::fflush(FFile) == 0 && !std::ferror(FFile) && fsync(fileno(FFile)) == 0;
    const bool closed = std::fclose(FFile) == 0;
    FFile = nullptr;
    if (!written || !closed) {
        ::unlink(FTemp.c_str());
        throw EWriteError(std::string_view("Stream write error"));
    }
    if (std::rename(FTemp.c_str(), FPath.c_str()) != 0) {
        const char* why = std::strerror(errno);
        ::unlink(FTemp.c_str());
        Raise<EFCreateError>("Cannot create file \"{}\". {}", FPath, why);
    }
    // The rename itself reaches the disk with the directory.
    const auto slash = FPath.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : FPath.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace core
