// Shell commands for the replay tests: a fresh directory that is removed afterwards, and a
// command's exit status with its standard output and error apart.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct ShellResult {
    int status = -1;
    std::string out, err;
};

class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ardentis-replay-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string TextOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs command under sh in directory, its output and error collected in files there.
inline ShellResult RunIn(const ScratchDirectory& directory, const std::string& command) {
    ShellResult result;
    const std::string out = directory.File(".out"), err = directory.File(".err");
    const int status = std::system(("cd " + Quoted(directory.Path()) + " && (" + command + ") >" + Quoted(out) + " 2>" +
                                    Quoted(err))
                                       .c_str());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = TextOf(out);
    result.err = TextOf(err);
    return result;
}
