// The number of threads the process has right now, from the kernel's list of its tasks: a
// thread that has been joined is gone from it.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <cstring>

namespace ardentis::test {

inline size_t LiveThreadCount() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return 0;
    }
    size_t count = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    closedir(tasks);
    return count;
}

}  // namespace ardentis::test
