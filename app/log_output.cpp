#include "app/log_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

std::string Reason(const std::string& what, int error) {
    return "ardentis: " + what + ": " + std::strerror(error);
}

// 0 when all of text is written, otherwise the errno. A signal that interrupts the write
// does not cut the record short: the rest follows.
int WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Standard output, or a file opened for appending.
class StreamOutput : public LogOutput {
public:
    StreamOutput(int fd, std::string name, bool empty, bool owned)
        : fd_(fd), name_(std::move(name)), empty_(empty), owned_(owned) {}
    ~StreamOutput() override {
        if (owned_) ::close(fd_);
    }

    bool StartsEmpty() const override { return empty_; }

    std::string Write(const std::string& text) override {
        const int error = WriteAll(fd_, text);
        return error == 0 ? std::string() : Reason(name_, error);
    }

private:
    int fd_;
    std::string name_;
    bool empty_;
    bool owned_;
};

// A file replaced whole with every write: a temporary file in the same directory (so the
// rename is atomic), readable by everyone like a file the program would create, then renamed
// over the file.
class ReplacedFile : public LogOutput {
public:
    explicit ReplacedFile(std::string path) : path_(std::move(path)) {
        const size_t slash = path_.rfind('/');
        const std::string directory = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
        // Not ending in the file's suffix: the textfile collector reads only "*.prom".
        pattern_ = directory + "." + base + ".XXXXXX";
        const mode_t mask = umask(0);
        umask(mask);
        mode_ = 0666 & ~mask;
    }

    bool StartsEmpty() const override { return true; }

    std::string Write(const std::string& text) override {
        std::string temporary = pattern_;
        const int fd = mkstemp(temporary.data());
        if (fd < 0) {
            return Reason(path_, errno);
        }
        int error = fchmod(fd, mode_) != 0 ? errno : 0;
        if (error == 0) error = WriteAll(fd, text);
        if (::close(fd) != 0 && error == 0) error = errno;
        if (error == 0 && std::rename(temporary.c_str(), path_.c_str()) != 0) error = errno;
        if (error != 0) {
            ::unlink(temporary.c_str());
            return Reason(path_, error);
        }
        return {};
    }

private:
    std::string path_;
    std::string pattern_;
    mode_t mode_;
};

}  // namespace

std::unique_ptr<LogOutput> LogOutput::Open(const std::string& path, bool replace, std::string& error) {
    if (path == "-") {
        // A reader that goes away is a write error with its reason, not a silent death.
        std::signal(SIGPIPE, SIG_IGN);
        return std::make_unique<StreamOutput>(STDOUT_FILENO, "standard output", true, false);
    }
    if (replace) {
        // The directory must take the temporary file: find out now, not at the first record.
        auto file = std::make_unique<ReplacedFile>(path);
        struct stat info {};
        if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            error = Reason(path, EISDIR);
            return nullptr;
        }
        const size_t slash = path.rfind('/');
        const std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        if (access(directory.c_str(), W_OK | X_OK) != 0) {
            error = Reason(path, errno);
            return nullptr;
        }
        return file;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = Reason(path, errno);
        return nullptr;
    }
    struct stat info {};
    const bool empty = fstat(fd, &info) != 0 || info.st_size == 0;
    std::signal(SIGPIPE, SIG_IGN);  // a named pipe as the file
    return std::make_unique<StreamOutput>(fd, path, empty, true);
}
