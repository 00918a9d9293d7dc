#include "platform/replace_file.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ardentis {

namespace {

constexpr int kNameAttempts = 100;

int ErrorOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

// The directory part of path with its slash ("" for a bare name) and the rest.
void Split(const std::string& path, std::string* directory, std::string* base) {
    const size_t slash = path.rfind('/');
    *directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    *base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file beside path, opened for writing; its name in *draft. -1 with errno on failure.
int CreateDraft(const std::string& path, std::string* draft) {
    std::string directory;
    std::string base;
    Split(path, &directory, &base);
    std::random_device entropy;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        *draft = directory + "." + base + "." + std::to_string(entropy() % 1000000000u) + ".part";
        const int fd = open(draft->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Writes and syncs the draft; 0 or an error number. The stream is closed either way.
int WriteDraft(int fd, const std::function<int(FILE*)>& write) {
    FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
        const int error = ErrorOr(EIO);
        close(fd);
        return error;
    }
    errno = 0;
    int result = write(file);
    if (result == 0 && std::fflush(file) != 0) {
        result = ErrorOr(EIO);
    }
    if (result == 0 && fsync(fileno(file)) != 0) {
        result = ErrorOr(EIO);
    }
    errno = 0;
    if (std::fclose(file) != 0 && result == 0) {
        result = ErrorOr(EIO);
    }
    return result;
}

}  // namespace

int ReplaceFile(const std::string& path, const std::function<int(FILE*)>& write, std::string* reason) {
    struct stat existing {};
    if (lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        *reason = path + (S_ISLNK(existing.st_mode) ? " is a symbolic link" : " is not a regular file") +
                  ": nothing is written through it (remove it or name another file)";
        return EEXIST;
    }
    std::string draft;
    const int fd = CreateDraft(path, &draft);
    if (fd < 0) {
        const int error = ErrorOr(EIO);
        *reason = path + ": " + std::strerror(error);
        return error;
    }
    int result = WriteDraft(fd, write);
    // rename replaces the name itself: a link put there meanwhile is replaced, never followed.
    if (result == 0 && rename(draft.c_str(), path.c_str()) != 0) {
        result = ErrorOr(EIO);
    }
    if (result != 0) {
        unlink(draft.c_str());
        *reason = path + ": " + std::strerror(result > 0 ? result : EIO);
    }
    return result;
}

}  // namespace ardentis
