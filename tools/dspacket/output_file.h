// A file the packet tool writes: everything goes to a temporary file beside
// the target (a symbolic link is followed to its file), which Commit
// renames over it; a failure, an exception or SIGINT, SIGTERM or SIGHUP
// removes the temporary file, so the target stays as it was. Failures raise
// ToolError naming the file and the system's reason.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace core {
class TAtomicFileStream;
}

namespace dspacket {

// Installs the signal handlers that remove a temporary file being written.
void RemoveTempFilesOnSignals();

class OutputFile {
public:
    explicit OutputFile(const std::string& name);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A stream of its own on the temporary file (null for a writer that
    // opens TempPath() itself, such as SQLite).
    std::FILE* Stream();
    const std::string& TempPath() const;
    void Write(const void* data, std::size_t size);
    void Commit();

private:
    [[noreturn]] void Fail(int error);
    std::string name_;
    std::unique_ptr<core::TAtomicFileStream> file_;
    std::FILE* stream_ = nullptr;
};

// Writes a whole file through OutputFile.
void SaveFile(const std::string& name, const std::vector<std::uint8_t>& bytes);

} // namespace dspacket
