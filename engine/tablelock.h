// The lock of a table: recursive, so that a call may enter the table again
// on the same thread (a callback, a cascade). Taking it again costs no
// atomic operation; taking it first one compare-and-swap, and releasing it
// one exchange; a waiting thread sleeps on the lock word.
#pragma once

#include <atomic>
#include <cstdint>

namespace engine {

class TableLock {
public:
    void lock() noexcept
    {
        const void* me = Me();
        if (owner_.load(std::memory_order_relaxed) == me) {
            ++depth_;
            return;
        }
        std::uint32_t free = 0;
        if (!state_.compare_exchange_strong(free, 1, std::memory_order_acquire, std::memory_order_relaxed))
            Wait();
        owner_.store(me, std::memory_order_relaxed);
        depth_ = 1;
    }
    void unlock() noexcept
    {
        if (--depth_ != 0)
            return;
        owner_.store(nullptr, std::memory_order_relaxed);
        if (state_.exchange(0, std::memory_order_release) == 2)
            state_.notify_one();
    }

private:
    // An address that tells the threads apart.
    static const void* Me() noexcept
    {
        static thread_local char tag;
        return &tag;
    }
    void Wait() noexcept
    {
        // 2: locked, and someone may be waiting
        std::uint32_t c = state_.exchange(2, std::memory_order_acquire);
        while (c != 0) {
            state_.wait(2, std::memory_order_relaxed);
            c = state_.exchange(2, std::memory_order_acquire);
        }
    }
    std::atomic<std::uint32_t> state_{0}; // 0 free, 1 locked, 2 locked with waiters
    std::atomic<const void*> owner_{nullptr};
    std::uint32_t depth_ = 0;
};

} // namespace engine
