#pragma once
// Large arrays (an hour of samples) are written once, start to end, right after they are
// allocated. On a virtual machine each first touch of a page traps into the kernel on its own,
// and for an hour of samples those traps cost several times the copy itself; asking the kernel
// to map the pages in one call beforehand costs a fraction of them. The pages are written
// right after anyway, so no memory is taken that would not be; where the kernel cannot do it,
// the writes fault the pages in as before.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace first_touch
{
#if defined(__linux__)
// madvise() over the whole `align`-sized stretches of [p, p + bytes): never a page the block
// shares with its neighbours.
inline void AdviseWhole(const void *p, std::size_t bytes, std::uintptr_t align, int advice)
{
    const auto start = (reinterpret_cast<std::uintptr_t>(p) + align - 1) & ~(align - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(align - 1);
    if (p && end > start)
        (void)madvise(reinterpret_cast<void *>(start), end - start, advice);
}
#endif

// Maps in the whole pages of [p, p + bytes) for writing; small blocks are left alone (their
// pages are few, or shared with other blocks already touched).
inline void Prepare(const void *p, std::size_t bytes)
{
#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    constexpr std::size_t kWorthIt = 256 * 1024;
    if (bytes >= kWorthIt)
        AdviseWhole(p, bytes, 4096, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

// The whole pages of [p, p + bytes), whose contents are not needed any more, lent back to the
// system: it takes them only when it runs short of memory, and until then a write to them finds
// them mapped (what it took reads as zeros). For a block kept to be written whole again.
inline void LendBack(const void *p, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_FREE)
    AdviseWhole(p, bytes, 4096, MADV_FREE);
#else
    (void)p;
    (void)bytes;
#endif
}

// Prepare() for a block of many megabytes written whole at once (a file read into memory): its
// whole 2 MiB stretches are asked for as huge pages first. Under a hypervisor that shadows the
// page tables, a page costs a trap again on its first touch from the program itself even after
// the kernel mapped it in; a huge page pays that once for 512 pages, and elsewhere it still
// spares the kernel 511 faults of 512. Where the kernel has no huge page to give, it maps small
// ones as Prepare() does. Only for blocks freed soon after: a huge page is kept whole while any
// part of it is in use.
inline void PrepareHuge(const void *p, std::size_t bytes)
{
#if defined(__linux__)
    AdviseWhole(p, bytes, 2u << 20, MADV_HUGEPAGE);
#endif
    Prepare(p, bytes);
}

// v.reserve(n), the new room's pages mapped in: for an array about to be filled to n.
template <typename T> void Reserve(std::vector<T> &v, std::size_t n)
{
    v.reserve(n);
    Prepare(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(T));
}
// Room for n in v, the part of it past v's size mapped in: for an array about to be resized to n
// and filled. Grows as the vector itself would, so an array lengthened step by step stays linear.
template <typename T> void Grow(std::vector<T> &v, std::size_t n)
{
    if (n <= v.size())
        return;
    if (n > v.capacity())
        v.reserve(v.empty() ? n : std::max(n, 2 * v.capacity()));
    Prepare(v.data() + v.size(), (n - v.size()) * sizeof(T));
}
} // namespace first_touch
