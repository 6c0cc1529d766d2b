#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zvtest {

// What `gather` (given an index) finds for every stride-th of `count` indexes, on up to four
// threads; in no particular order.
template <class T>
std::vector<T> gatherOver(size_t count, size_t stride,
                          const std::function<std::vector<T>(size_t)>& gather) {
    std::vector<T> all;
    std::mutex guard;
    size_t next = 0;
    const auto work = [&] {
        for (;;) {
            size_t i = 0;
            {
                const std::lock_guard<std::mutex> lock(guard);
                if (next >= count) return;
                i = next;
                next += stride;
            }
            std::vector<T> found = gather(i);
            const std::lock_guard<std::mutex> lock(guard);
            all.insert(all.end(), found.begin(), found.end());
        }
    };
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < std::clamp(std::thread::hardware_concurrency(), 1u, 4u); ++j)
        workers.emplace_back(work);
    for (std::thread& w : workers)
        w.join();
    return all;
}

} // namespace zvtest
