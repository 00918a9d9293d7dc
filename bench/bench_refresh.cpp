// Prints what the monitor costs per refresh on simulated machines of 4, 16, 64 and 256 logical
// processors: driver requests, thread migrations, CPU time (user and system), start-up time to
// the first drawn frame and peak resident memory. Each machine runs twice, for a short and a long
// time; the per-refresh figures are the difference divided by the extra refreshes, so start-up
// costs drop out.
//
//   build/bench/bench_refresh [SHORT_SECONDS LONG_SECONDS]
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace {

const std::string kSource = ARDENTIS_SOURCE_DIR;
const std::string kBuild = ARDENTIS_BUILD_DIR;

struct Machine {
    const char* name;
    int threads;
};

struct RunFigures {
    double startupMs = -1;
    double userMs = 0;
    double systemMs = 0;
    std::map<std::string, unsigned long> stats;  // requests, migrations, rss_peak_kb
};

double Ms(const timeval& t) {
    return t.tv_sec * 1000.0 + t.tv_usec / 1000.0;
}

// Runs the monitor on the machine in a pseudo-terminal for the given time after its first frame.
RunFigures RunMonitor(const Machine& machine, int seconds) {
    RunFigures figures;
    const std::string statsFile = "/tmp/ardentis-bench-" + std::to_string(getpid()) + ".stats";
    std::remove(statsFile.c_str());
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 100;
    int master = -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        setenv("PELMIX_SIM_STATS", statsFile.c_str(), 1);
        setenv("ARDENTIS_BUILD_DIR", kBuild.c_str(), 1);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        const std::string simrun = kSource + "/scripts/simrun";
        const std::string program = kBuild + "/ardentis";
        execl(simrun.c_str(), simrun.c_str(), machine.name, "--", program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    char buffer[4096];
    while (figures.startupMs < 0) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<size_t>(n));
        if (seen.find("Tem:") != std::string::npos) {
            figures.startupMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
    }
    // Keep the pseudo-terminal drained while the monitor refreshes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        fd_set in;
        FD_ZERO(&in);
        FD_SET(master, &in);
        timeval wait{0, 100000};
        if (select(master + 1, &in, nullptr, nullptr, &wait) > 0 && read(master, buffer, sizeof buffer) <= 0) break;
    }
    if (write(master, "q", 1) != 1) {
        kill(child, SIGTERM);
    }
    while (read(master, buffer, sizeof buffer) > 0) {
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    close(master);
    figures.userMs = Ms(usage.ru_utime);
    figures.systemMs = Ms(usage.ru_stime);
    std::ifstream stats(statsFile);
    std::string key;
    unsigned long value = 0;
    while (stats >> key >> value) figures.stats[key] = value;
    std::remove(statsFile.c_str());
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const int shortSeconds = argc > 2 ? std::atoi(argv[1]) : 2;
    const int longSeconds = argc > 2 ? std::atoi(argv[2]) : 7;
    const double refreshes = longSeconds - shortSeconds;
    const Machine machines[] = {
        {"intel-no-pm-timer", 4}, {"intel-desktop", 16},      {"xeon-2s", 64},
        {"xeon-phi-7230", 256},   {"ryzen7-1800x", 16},       {"epyc-genoa-9654-2s", 384}};

    std::printf("Per refresh: difference of a %d s and a %d s run, over %.0f refreshes.\n\n", shortSeconds,
                longSeconds, refreshes);
    std::printf("%-20s %7s %12s %12s %12s %12s %12s %12s\n", "machine", "threads", "start-up ms", "requests",
                "migrations", "user ms", "system ms", "peak RSS MB");
    for (const auto& machine : machines) {
        const RunFigures a = RunMonitor(machine, shortSeconds);
        const RunFigures b = RunMonitor(machine, longSeconds);
        auto per = [&](const char* key) {
            return (static_cast<double>(b.stats.at(key)) - static_cast<double>(a.stats.at(key))) / refreshes;
        };
        if (!a.stats.count("requests") || !b.stats.count("requests")) {
            std::printf("%-20s %7d   (no figures: the run failed)\n", machine.name, machine.threads);
            continue;
        }
        std::printf("%-20s %7d %12.0f %12.1f %12.1f %12.2f %12.2f %12.1f\n", machine.name, machine.threads,
                    b.startupMs, per("requests"), per("migrations"), (b.userMs - a.userMs) / refreshes,
                    (b.systemMs - a.systemMs) / refreshes, b.stats.at("rss_peak_kb") / 1024.0);
    }
    return 0;
}
