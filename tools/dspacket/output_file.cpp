/*
 * Writes each output through a temporary file held by core::TAtomicFileStream. The constructor
 * creates it and records its path for the signal handler. Write goes through a stdio stream that
 * Stream opens on that temporary path, and Commit flushes, syncs and closes the stream before the
 * atomic file takes the target's place. The destructor closes any stream still open, drops the
 * atomic file and clears the recorded path, so an object destroyed without Commit leaves the
 * target as it was.
 */
#include "output_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <unistd.h>

#include "core/atomic_file.h"
#include "core/exception.h"
#include "core/ustring.h"
#include "tool_error.h"

namespace dspacket {

namespace {

// The temporary file being written, for the signal handler.
char g_temp[PATH_MAX + 64] = "";

void Remember(const std::string& path)
{
    if (path.size() < sizeof g_temp)
        std::memcpy(g_temp, path.c_str(), path.size() + 1);
}

void Forget() { g_temp[0] = '\0'; }

extern "C" void OnSignal(int sig)
{
    // The temporary file is unlinked, then the default action is restored and the signal raised
    // again, so the process ends with that signal's usual status.
    if (g_temp[0])
        ::unlink(g_temp);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

void RemoveTempFilesOnSignals()
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        std::signal(sig, OnSignal);
}

OutputFile::OutputFile(const std::string& name) : name_(name)
{
    try {
        file_ = std::make_unique<core::TAtomicFileStream>(name);
    } catch (const core::Exception& e) {
        throw ToolError{name + ": cannot write (" + core::ToUtf8(e.Message()) + ")"};
    }
    Remember(file_->TempPath());
}

OutputFile::~OutputFile()
{
    if (stream_)
        std::fclose(stream_);
    file_.reset();
    Forget();
}

const std::string& OutputFile::TempPath() const { return file_->TempPath(); }

std::FILE* OutputFile::Stream()
{
    if (!stream_) {
        stream_ = std::fopen(TempPath().c_str(), "wb");
        if (!stream_)
            Fail(errno);
    }
    return stream_;
}

void OutputFile::Fail(int error) { throw ToolError{name_ + ": cannot write (" + std::strerror(error) + ")"}; }

void OutputFile::Write(const void* data, std::size_t size)
{
    if (size && std::fwrite(data, 1, size, Stream()) != size)
        Fail(errno);
}

void OutputFile::Commit()
{
    if (stream_) {
        errno = 0;
        // errno is cleared so that a failure which sets none reports EIO. fclose always runs, and
        // the earlier failure's errno is reported ahead of fclose's.
        const bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_) && ::fsync(fileno(stream_)) == 0;
        const int error = errno ? errno : EIO;
        const bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        if (!ok || !closed)
            Fail(ok ? errno : error);
    }
    try {
        file_->Commit();
    } catch (const core::Exception& e) {
        throw ToolError{name_ + ": cannot write (" + core::ToUtf8(e.Message()) + ")"};
    }
    // The path is forgotten only after a successful commit, so a signal up to that point still
    // removes the temporary file.
    Forget();
}

void SaveFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    OutputFile f(name);
    f.Write(bytes.data(), bytes.size());
    f.Commit();
}

} // namespace dspacket
