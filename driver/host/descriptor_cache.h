// Open descriptors kept for reuse (MSR devices, configuration space files), a bounded number of
// them: a machine with thousands of processors or PCI functions must not use up the process's
// descriptors. Known absences (-ENOENT) are kept too, without a descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace pelmix_host {

class DescriptorCache {
public:
    explicit DescriptorCache(size_t keptOpen) : keptOpen_(keptOpen) {}
    ~DescriptorCache();
    DescriptorCache(const DescriptorCache&) = delete;
    DescriptorCache& operator=(const DescriptorCache&) = delete;

    // Runs `use` with the descriptor for `key` (or -errno when `open` failed) while no other
    // caller can close it; `open` gives a descriptor or -errno. Returns what `use` returns.
    template <typename Use>
    auto With(uint64_t key, const std::function<int()>& open, Use use) -> decltype(use(0)) {
        std::lock_guard<std::mutex> guard(lock_);
        return use(Find(key, open));
    }

    // The number of descriptors open now.
    size_t OpenCount() const;

private:
    int Find(uint64_t key, const std::function<int()>& open);

    const size_t keptOpen_;
    mutable std::mutex lock_;
    std::unordered_map<uint64_t, int> known_;  // descriptor, or -ENOENT
    std::deque<uint64_t> openOrder_;           // keys with a descriptor, oldest first
};

}  // namespace pelmix_host
