#pragma once
// Large blocks on huge pages. The program's big arrays (an hour of samples per channel, the
// graph's traces, a file read whole) are written right after they are made; on 4 KiB pages
// that first write takes a page fault every 4 KiB, and on a loaded machine those faults cost
// more than the parsing or drawing they serve (a load and the graph's opening spent most of
// their time in them). A block of at least LargeBlockBytes is offered to the kernel for
// transparent huge pages before anything touches it: one fault per 2 MiB. Only where the
// system leaves huge pages to the program's choice ("madvise"); the samples are the same
// either way.
#include <cstddef>

inline constexpr std::size_t LargeBlockBytes = std::size_t(1) << 20;

// Advises huge pages for the whole pages inside [block, block + bytes) when bytes is at least
// LargeBlockBytes; nothing otherwise. Call it before the block is first written.
void AdviseLargeBlock(void *block, std::size_t bytes);
