#include "core/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/exception.h"

namespace core {

CORE_DECLARE_EXCEPTION(EFCreateError, EFilerError);

namespace {

// The file a write to `path` replaces: the target of a symbolic link (the
// link stays a link), else `path` itself.
std::string WriteTarget(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec))
        return path;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : target.string();
}

// A hidden name beside `path` for the file being written, short enough for
// the file system's limit on a name even when `path`'s own name is at it.
std::string TempBeside(const std::string& path)
{
    static std::atomic<unsigned> serial{0};
    const auto slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string suffix = ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    constexpr std::size_t kNameMax = 255;
    if (name.size() > kNameMax - 1 - suffix.size())
        name.resize(kNameMax - 1 - suffix.size());
    return dir + "." + name + suffix;
}

} // namespace

TAtomicFileStream::TAtomicFileStream(const std::string& path) : FPath(WriteTarget(path)), FTemp(TempBeside(FPath))
{
    const int fd = ::open(FTemp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 && !(FFile = ::fdopen(fd, "w+b"))) {
        const int err = errno;
        ::close(fd);
        ::unlink(FTemp.c_str());
        errno = err;
    }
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
