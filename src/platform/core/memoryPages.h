#pragma once
// Memory a buffer just allocated will fill, made in one call to the kernel
// rather than page by page as it is first written: each first write of a
// page faults, and under a virtual machine a fault can cost tens of
// microseconds, some 20 ms for the 4 MB of a list of 50,000 people or of a
// decoded picture. Only whole pages inside the buffer are made; what they
// hold stays as it is. A kernel without the call leaves them to fault.

#include <cstddef>
#include <vector>

namespace platform {

void makePages(const void* data, std::size_t bytes);

// Reserves room for this many more items, the room's pages made.
template <class T>
void reserveMade(std::vector<T>& items, std::size_t more) {
    const std::size_t before = items.capacity();
    items.reserve(items.size() + more);
    if (items.capacity() != before) makePages(items.data() + items.size(), (items.capacity() - items.size()) * sizeof(T));
}

}  // namespace platform
