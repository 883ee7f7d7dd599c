// Built into the benchmark's own copy of the sound module: the copy takes
// 1.5 s to load, as a library read from a cold, slow disk may, so that a
// close soon after the window shows comes while it is still loading.
#include <chrono>
#include <thread>

namespace {
[[maybe_unused]] const bool loadedSlowly = [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return true;
}();
}  // namespace
