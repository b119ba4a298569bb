#include "platform/LargeBlocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace
{
constexpr std::size_t HugePageBytes = std::size_t(2) << 20;
} // namespace

void AdviseLargeBlock(void *block, std::size_t bytes)
{
    if (!block || bytes < LargeBlockBytes)
        return;
    constexpr std::uintptr_t Page = 4096;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (at + Page - 1) & ~(Page - 1);
    const std::uintptr_t end = (at + bytes) & ~(Page - 1);
    // Advice only: a kernel without huge pages refuses it and the block works as before.
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
}

// Every std::vector of samples is made through operator new: its large blocks get the advice
// as they are made. The address sanitizer pairs its own new and delete and keeps them.
#if !defined(__SANITIZE_ADDRESS__)
void *operator new(std::size_t bytes)
{
    if (bytes == 0)
        bytes = 1;
    // A block of a huge page or more starts on a huge page's boundary, so that all of it
    // but its last part can be given huge pages (unaligned, a 3 MB array often got none).
    // Only the address space before the boundary is spent, never memory.
    const bool large = bytes >= HugePageBytes;
    for (;;) {
        if (void *block = large ? std::aligned_alloc(HugePageBytes, bytes) : std::malloc(bytes)) {
            AdviseLargeBlock(block, bytes);
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void *operator new[](std::size_t bytes)
{
    return operator new(bytes);
}
#endif
