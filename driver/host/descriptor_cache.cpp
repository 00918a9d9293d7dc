/*
 * Caches descriptors by key under lock_. Find runs only from With while the lock is held, opens on
 * a miss, and closes the oldest open key once keptOpen_ descriptors are open.
 */
#include "driver/host/descriptor_cache.h"

#include <unistd.h>

#include <cerrno>

namespace pelmix_host {

DescriptorCache::~DescriptorCache() {
    for (const auto& [key, fd] : known_) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

size_t DescriptorCache::OpenCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return openOrder_.size();
}

int DescriptorCache::Find(uint64_t key, const std::function<int()>& open) {
    auto known = known_.find(key);
    if (known != known_.end()) {
        return known->second;
    }
    const int result = open();
    if (result >= 0) {
        if (openOrder_.size() >= keptOpen_) {
            const uint64_t oldest = openOrder_.front();
            openOrder_.pop_front();
            close(known_[oldest]);
            known_.erase(oldest);
        }
        openOrder_.push_back(key);
        known_[key] = result;
    } else if (result == -ENOENT) {
        known_[key] = result;
    }
    return result;
}

}  // namespace pelmix_host
