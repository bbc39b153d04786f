// Progress of a long export or import on standard error: a percentage that
// updates in place, only for more than 100,000 rows and only when standard
// error is a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace dspacket {

class Progress {
public:
    Progress(std::string what, std::uint64_t total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void Step()
    {
        if (on_ && ++done_ * 100 / total_ != shown_)
            Show();
    }

private:
    void Show();
    std::string what_;
    std::uint64_t total_, done_ = 0, shown_ = 0;
    bool on_;
};

} // namespace dspacket
