#include "platform/core/memoryPages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void makePages(const void* data, std::size_t bytes) {
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14
#endif
    static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // From rounds up and to rounds down, to page boundaries: page 4096, data 0x1010 and 0x3000
    // bytes cover only 0x2000–0x4000.
    const std::uintptr_t from = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const std::uintptr_t to = (std::uintptr_t(data) + bytes) & ~(page - 1);
    // Nothing is asked when no whole page fits; the madvise result is ignored.
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

}  // namespace platform
