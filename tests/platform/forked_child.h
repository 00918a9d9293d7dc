// A child process for tests of process-shared state: runs a function after fork() and talks
// to the test through two pipes, one byte per message. The child ends with _exit so that it
// never runs the parent's static destructors (which would close the parent's lock objects a
// second time and corrupt their shared reference counts).
#pragma once

#include <cerrno>
#include <csignal>
#include <functional>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ardentis::test {

// The child side: the function receives it and uses Send/Receive.
class ChildChannel {
public:
    ChildChannel(int in, int out) : in_(in), out_(out) {}
    void Send(char message) const { (void)!write(out_, &message, 1); }
    // Blocks until the parent sends a byte; 0 when the parent has gone.
    char Receive() const {
        char message = 0;
        while (read(in_, &message, 1) < 0 && errno == EINTR) {
        }
        return message;
    }

private:
    int in_;
    int out_;
};

class ForkedChild {
public:
    explicit ForkedChild(const std::function<void(const ChildChannel&)>& body) {
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            body(ChildChannel(toChild[0], fromChild[1]));
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        out_ = toChild[1];
        in_ = fromChild[0];
    }

    // A child still running (a test stopped early) first sees its parent's pipe close, which
    // ends its Receive and lets it close its locks; one that does not end soon is killed.
    ~ForkedChild() {
        if (out_ >= 0) close(out_);
        if (pid_ > 0 && !waited_) {
            for (int i = 0; i < 200 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
                usleep(10000);
            }
            kill(pid_, SIGKILL);
            Wait();
        }
        if (in_ >= 0) close(in_);
    }

    bool Started() const { return pid_ > 0; }
    void Send(char message) const { (void)!write(out_, &message, 1); }

    // The child's next byte, or 0 when it sends nothing within timeoutMs (a generous bound
    // that only keeps a broken test from hanging) or has ended.
    char Receive(int timeoutMs = 20000) const {
        pollfd fd{in_, POLLIN, 0};
        if (poll(&fd, 1, timeoutMs) <= 0) {
            return 0;
        }
        char message = 0;
        return read(in_, &message, 1) == 1 ? message : 0;
    }

    void Kill(int signal) const { kill(pid_, signal); }

    // Waits for the child to end; its wait status.
    int Wait() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        waited_ = true;
        return status;
    }

    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    bool waited_ = false;
};

}  // namespace ardentis::test
