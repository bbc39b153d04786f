#include "progress.h"

#include <cstdio>

#include <unistd.h>

namespace dspacket {

Progress::Progress(std::string what, std::uint64_t total)
    : what_(std::move(what)), total_(total ? total : 1), on_(total > 100000 && ::isatty(2))
{
    if (on_)
        std::fprintf(stderr, "\r%s: 0%%", what_.c_str());
}

Progress::~Progress()
{
    if (on_)
        std::fprintf(stderr, "\r%s: %llu%%\n", what_.c_str(), static_cast<unsigned long long>(done_ * 100 / total_));
}

void Progress::Show()
{
    shown_ = done_ * 100 / total_;
    std::fprintf(stderr, "\r%s: %llu%%", what_.c_str(), static_cast<unsigned long long>(shown_));
    std::fflush(stderr);
}

} // namespace dspacket
