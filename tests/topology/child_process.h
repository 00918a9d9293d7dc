// Runs a piece of a test in a fresh child process: the affinity helper captures the process
// affinity and the processor count once per process, so every simulated machine needs its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Returns what body returned in the child; a child that fails or dies adds a test failure.
inline std::string RunInChildProcess(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        ADD_FAILURE() << "fork failed";
        return {};
    }
    if (pid == 0) {
        close(fds[0]);
        std::string out;
        int code = 0;
        try {
            out = body();
        } catch (...) {
            out = "exception in child";
            code = 1;
        }
        size_t written = 0;
        while (written < out.size()) {
            const ssize_t n = write(fds[1], out.data() + written, out.size() - written);
            if (n <= 0) {
                break;
            }
            written += static_cast<size_t>(n);
        }
        close(fds[1]);
        _exit(code);
    }
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0) {
        out.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "child process failed (status " << status << "): " << out;
    return out;
}
