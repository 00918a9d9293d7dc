// The monitor in a tmux terminal with a /dev/shm of its own: a private mount namespace with a
// fresh tmpfs, so that what is left there afterwards is the run's doing alone, whatever other
// programs on the machine do with the well-known lock names. Another tool (other_tool) holds
// "Access_PCI" throughout. After the monitor ends, the run records its exit status, the other
// tool's count and the objects left in /dev/shm, then runs the optional next command and
// records those again. The monitor runs as a shell's foreground job would. Needs root (for the
// mount namespace).
#pragma once

#include "support/tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

class PrivateShmRun {
public:
    // Why the run cannot be made here; empty when it can.
    static std::string Unavailable() {
        if (geteuid() != 0) return "needs root for a private /dev/shm";
        if (std::system("command -v unshare >/dev/null 2>&1") != 0) return "unshare is not installed";
        return {};
    }

    // monitor: the command that runs the monitor; next: a command run after it ended (or empty).
    PrivateShmRun(const std::string& monitor, const std::string& next, int width, int height,
                  const std::string& environment) {
        char pattern[] = "/tmp/ardentis-shm-run-XXXXXX";
        if (mkdtemp(pattern) != nullptr) dir_ = pattern;
        const std::string tool = std::string("'") + OTHER_TOOL + "'";
        std::ofstream script(dir_ + "/run.sh");
        script << "mount -t tmpfs ardentis-shm /dev/shm || exit 97\n"
               << tool << " hold Access_PCI > " << dir_ << "/tool &\n"
               << "while [ ! -s " << dir_ << "/tool ]; do sleep 0.05; done\n"
               << "'" << FOREGROUND_JOB << "' " << dir_ << "/pid " << monitor << "\n"
               << "echo $? > " << dir_ << "/status\n"
               << tool << " count Access_PCI > " << dir_ << "/count\n"
               << "ls -A /dev/shm > " << dir_ << "/listing\n";
        if (!next.empty()) {
            script << next << " > " << dir_ << "/next.out 2>&1\n"
                   << tool << " count Access_PCI > " << dir_ << "/count.next\n"
                   << "ls -A /dev/shm > " << dir_ << "/listing.next\n";
        }
        script << "touch " << dir_ << "/done\n";
        script.close();
        tmux_ = std::make_unique<TmuxSession>("unshare -m sh " + dir_ + "/run.sh", width, height, environment);
    }
    ~PrivateShmRun() {
        tmux_.reset();  // ends the other tool with the terminal
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    TmuxSession& Tmux() { return *tmux_; }

    // The monitor's process id, once it started; 0 before.
    pid_t Pid(int seconds = 20) { return static_cast<pid_t>(std::atoi(WaitForFile("pid", seconds).c_str())); }
    // Whether the whole run (monitor and next command) ended within the time.
    bool WaitDone(int seconds = 20) { return WaitForFile("done", seconds, true) == "ok"; }
    int Status() { return std::atoi(Read("status").c_str()); }
    int OtherToolCount(bool afterNext = false) { return std::atoi(Read(afterNext ? "count.next" : "count").c_str()); }
    // Names left in /dev/shm, one per line.
    std::string Listing(bool afterNext = false) { return Read(afterNext ? "listing.next" : "listing"); }

private:
    std::string Read(const std::string& name) {
        std::ifstream in(dir_ + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string WaitForFile(const std::string& name, int seconds, bool exists = false) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (exists ? std::filesystem::exists(dir_ + "/" + name) : !Read(name).empty()) {
                return exists ? "ok" : Read(name);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    std::string dir_;
    std::unique_ptr<TmuxSession> tmux_;
};
