// Descriptors kept for reuse stay within their bound, the oldest closed first, and a known
// absence is not asked for again.
#include "driver/host/descriptor_cache.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>

namespace {

// Counts this process's open descriptors by listing /proc/self/fd. The listing holds one
// descriptor of its own while it runs, but it does so on every call, so the difference between two
// calls stays exact.
size_t OpenDescriptors() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
}

TEST(DescriptorCache, KeepsAtMostItsBoundAndRemembersAbsences) {
    const size_t before = OpenDescriptors();
    // A bound of three against the five keys opened below, so two of them must be closed to stay
    // within it.
    pelmix_host::DescriptorCache cache(3);
    int opens = 0;
    // Hands the cache a fresh descriptor or the negative errno; opens counts how often the cache
    // really asked for one.
    auto openNull = [&] {
        ++opens;
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    };
    auto fdOf = [](int fd) { return fd; };
    const int first = cache.With(1, openNull, fdOf);
    ASSERT_GE(first, 0);
    EXPECT_EQ(cache.With(1, openNull, fdOf), first) << "kept";
    // Keys 2 to 5 open once each, five opens in all. Keys 1 and 2 are the oldest, and the reopen
    // of key 1 below shows it was one of those closed.
    for (uint64_t key = 2; key <= 5; ++key) cache.With(key, openNull, fdOf);
    EXPECT_EQ(cache.OpenCount(), 3u);
    EXPECT_EQ(opens, 5);
    EXPECT_EQ(OpenDescriptors(), before + 3) << "the oldest were closed";
    cache.With(1, openNull, fdOf);
    EXPECT_EQ(opens, 6) << "reopened after it was closed";

    int absentAsked = 0;
    auto absent = [&] {
        ++absentAsked;
        return -ENOENT;
    };
    // -ENOENT is remembered as an absence, so the second call for key 9 must not run the opener
    // again.
    EXPECT_EQ(cache.With(9, absent, fdOf), -ENOENT);
    EXPECT_EQ(cache.With(9, absent, fdOf), -ENOENT);
    EXPECT_EQ(absentAsked, 1);
    // -EPERM is not remembered: each call asks again, and no failed open takes one of the three
    // kept places.
    int refusedAsked = 0;
    auto refused = [&] {
        ++refusedAsked;
        return -EPERM;
    };
    cache.With(10, refused, fdOf);
    cache.With(10, refused, fdOf);
    EXPECT_EQ(refusedAsked, 2) << "a refusal may pass; it is asked again";
    EXPECT_EQ(cache.OpenCount(), 3u);
}

}  // namespace
