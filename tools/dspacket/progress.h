// Progress of a long export or import on standard error: the phase and a
// percentage that update in place, only for more than 100,000 rows and only
// when standard error is a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace dspacket {

class Progress {
public:
    // `total`: the units of the work (rows, bytes); `rows`: the rows of the
    // input when known (else Rows() turns the display on once they pass
    // 100,000).
    Progress(std::string what, std::uint64_t total, std::uint64_t rows);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void Step() { Set(done_ + 1); }
    void Set(std::uint64_t done)
    {
        done_ = done;
        if (on_ && done_ * 100 / total_ != shown_)
            Show();
    }
    void Rows(std::uint64_t rows);
    // A phase without a percentage ("writing").
    void Phase(const char* name);

private:
    void Show();
    std::string what_;
    std::uint64_t total_, done_ = 0, shown_ = 0;
    bool tty_, on_;
};

} // namespace dspacket
