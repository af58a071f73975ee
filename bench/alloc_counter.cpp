/*
 * Each operator new form defined here goes through one helper that counts and calls malloc, and
 * each delete goes straight to free, so the total never falls.
 */
#include "bench/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// (GCC cannot see that these operator new/delete pairs match, hence the pragma.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long long> g_allocs{0};

void* Counted(std::size_t n) noexcept {
    // Relaxed order is enough because the counter orders no other data; failed requests count too.
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which operator new would report as bad_alloc, so zero bytes
    // become one.
    return std::malloc(n ? n : 1);
}
}  // namespace

namespace narvo::bench {
long long Allocations() { return g_allocs.load(std::memory_order_relaxed); }
}  // namespace narvo::bench

void* operator new(std::size_t n) {
    if (void* p = Counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// free needs no size, so it is ignored.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
