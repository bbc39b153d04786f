/*
 * Draws a progress line on standard error that updates in place. Construction decides whether the
 * display is on, Set redraws only when the whole percentage changes, and the destructor ends the
 * line with "done".
 */
#include "progress.h"

#include <cstdio>

#include <unistd.h>

namespace dspacket {

namespace {
constexpr std::uint64_t kQuietRows = 100000;
}

// A total of 0 becomes 1 so the percentage never divides by zero.
Progress::Progress(std::string what, std::uint64_t total, std::uint64_t rows)
    : what_(std::move(what)), total_(total ? total : 1), tty_(::isatty(2) != 0), on_(false)
{
    Rows(rows);
}

Progress::~Progress()
{
    if (on_)
        std::fprintf(stderr, "\r%s: done\033[K\n", what_.c_str());
}

void Progress::Rows(std::uint64_t rows)
{
    // The display turns on at most once: only on a terminal, and only when the rows exceed the
    // threshold.
    if (on_ || !tty_ || rows <= kQuietRows)
        return;
    on_ = true;
    Show();
}

void Progress::Phase(const char* name)
{
    if (!on_)
        return;
    std::fprintf(stderr, "\r%s: %s\033[K", what_.c_str(), name);
    std::fflush(stderr);
}

// "\r" returns to the start of the line and "\033[K" clears what an older, longer line left
// behind. `shown_` remembers the printed value for Set's comparison.
void Progress::Show()
{
    shown_ = done_ * 100 / total_;
    std::fprintf(stderr, "\r%s: %llu%%\033[K", what_.c_str(), static_cast<unsigned long long>(shown_));
    std::fflush(stderr);
}

} // namespace dspacket
