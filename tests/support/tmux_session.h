// The real binary in a detached tmux session: keys in with send-keys, the screen out with
// capture-pane, the exit status from a file the session writes when the command ends.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class TmuxSession {
public:
    // command runs under sh -c with environment (VAR=value ...) in front of it.
    TmuxSession(const std::string& command, int width, int height, const std::string& environment = "")
        : name_("ardentis-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter_++)),
          statusFile_("/tmp/" + name_ + ".status") {
        std::remove(statusFile_.c_str());
        const std::string inner = environment + " " + command + "; echo $? > " + statusFile_ + "; sleep 30";
        Run("LC_ALL=C.UTF-8 tmux -u -L " + name_ + " new-session -d -s " + name_ + " -x " + std::to_string(width) + " -y " +
            std::to_string(height) + " " + Quote(inner));
        Run("tmux -L " + name_ + " set-option -g status off");
    }
    ~TmuxSession() {
        Run("tmux -L " + name_ + " kill-server 2>/dev/null");
        std::remove(statusFile_.c_str());
    }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    void SendKeys(const std::string& keys) { Run("tmux -L " + name_ + " send-keys -t " + name_ + " " + keys); }
    void Resize(int width, int height) {
        Run("tmux -L " + name_ + " resize-window -t " + name_ + " -x " + std::to_string(width) + " -y " +
            std::to_string(height));
    }

    // A tmux format about the pane, e.g. "#{cursor_flag}" (1 while the cursor is visible).
    std::string Query(const std::string& format) {
        std::string out = Output("tmux -L " + name_ + " display-message -p -t " + name_ + " " + Quote(format));
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }

    // The visible rows; withEscapes keeps the colour sequences.
    std::vector<std::string> Capture(bool withEscapes = false) {
        const std::string text = Output("tmux -L " + name_ + " capture-pane -p " + (withEscapes ? "-e " : "") + "-t " + name_);
        std::vector<std::string> rows;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) rows.push_back(line);
        return rows;
    }
    std::string Screen(bool withEscapes = false) {
        std::string all;
        for (const auto& row : Capture(withEscapes)) all += row + "\n";
        return all;
    }

    // Polls the screen until done(screen) or the time runs out; the last screen either way.
    bool WaitFor(const std::function<bool(const std::string&)>& done, int seconds = 20, bool withEscapes = false) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done(Screen(withEscapes))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    bool WaitForText(const std::string& text, int seconds = 20) {
        return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, seconds);
    }

    // The command's exit status, or -1 when it has not ended within the time.
    int WaitForExit(int seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            std::ifstream in(statusFile_);
            int status = -1;
            if (in >> status) return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    }

private:
    static std::string Quote(const std::string& s) {
        std::string q = "'";
        for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }
    static void Run(const std::string& command) {
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        }
    }
    static std::string Output(const std::string& command) {
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n = 0;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }

    static inline int counter_ = 0;
    std::string name_;
    std::string statusFile_;
};
