#pragma once
// How the C library handles the memory the program frees: set once for the
// whole process by main() (and by the benchmark's fresh program, which starts
// as the program does), never by the code the tests load.

#include <malloc.h>

namespace kinfolio {

// Printing draws thousands of pages, each with buffers of a few hundred
// kilobytes: the C library keeps what they free for the next page, on its
// heap, instead of handing it back to the system to be faulted in anew.
// Printing 10,000 people takes less than half as long; the cost is the freed
// heap kept after a large print (some 14 MB after printing 10,000 people).
inline void keepFreedMemoryForReuse() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

}  // namespace kinfolio
