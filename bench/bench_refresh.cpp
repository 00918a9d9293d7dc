// What the monitor costs per refresh on simulated machines, set against the floor that its
// mechanism costs on this host: every hardware read is one open + ioctl + close of the device
// node, each refresh pins the main thread to every logical processor in turn, and CPUID runs
// in user space.
//
// For each machine the monitor runs in a pseudo-terminal; after a warm-up the benchmark takes
// two snapshots at frame boundaries far apart: the CPU time of every thread of the process
// (/proc/PID/task/TID/schedstat, nanoseconds) and the preload library's figures (requests,
// migrations, CPUID executions and the CPU time spent inside the simulation, per thread kind).
// The program's own cost is the process's CPU time minus the simulation's. The floor per
// refresh is requests × triplet + migrations × migration + CPUIDs × CPUID (+ the stats of the
// device node that the client makes before some requests × stat), each cost measured here, in
// the same run, on real system calls and the real instruction.
//
// A third table counts instructions instead of time (callgrind_run.h): the program's own and the
// simulation's, per refresh and per logical processor, which neither subtraction nor a busy
// host can turn to 0.
//
//   build/bench/bench_refresh [--seconds N] [--repeats R] [--callgrind-seconds S | --no-callgrind] [MACHINE ...]
#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "callgrind_run.h"

extern "C" {
#include "sim/preload/preload_stats.h"
}

namespace {

const std::string kSource = ARDENTIS_SOURCE_DIR;
const std::string kBuild = ARDENTIS_BUILD_DIR;

using Clock = std::chrono::steady_clock;

struct Machine {
    std::string name;
    int threads;  // from the description
};

// The machines measured by default (4 to 1120 logical processors; their descriptions give the
// count); those without a description file are left out.
const char* const kDefaultMachines[] = {
    "intel-no-pm-timer", "intel-desktop", "xeon-2s",       "xeon-4s",           "xeon-phi-7230",
    "superdome-flex-20s", "ryzen7-1800x", "ryzen9-3950x", "epyc-genoa-2s",     "epyc-genoa-9654-2s",
};

// ---- the floor: what the mechanism costs on this host -------------------------------------

uint64_t ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

struct Floor {
    double tripletNs = 0;    // open + ioctl + close of a real character device
    double migrationNs = 0;  // pinning to another processor and running there
    double cpuidNs = 0;      // one CPUID instruction
    double statNs = 0;       // one stat of a device node (the client checks the node before some requests)
    double sleepNs = 0;      // not part of the floor: one timed sleep and the wake-up after it
};

// The median of several timed batches, so one preempted batch does not move the figure.
template <typename Work>
double MedianNsPerCall(int batches, int calls, Work work) {
    std::vector<double> perCall;
    for (int b = 0; b < batches; ++b) {
        const uint64_t start = ThreadCpuNs();
        for (int i = 0; i < calls; ++i) work(i);
        perCall.push_back(static_cast<double>(ThreadCpuNs() - start) / calls);
    }
    std::sort(perCall.begin(), perCall.end());
    return perCall[perCall.size() / 2];
}

Floor MeasureFloor() {
    Floor floor;
    floor.tripletNs = MedianNsPerCall(9, 2000, [](int) {
        const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
        unsigned char record[64] = {};
        (void)!ioctl(fd, 0x8000E000u, record);  // a driver-style request code: ENOTTY here
        close(fd);
    });
    floor.statNs = MedianNsPerCall(9, 2000, [](int) {
        struct stat node {};
        (void)stat("/dev/null", &node);
    });
    cpu_set_t original;
    sched_getaffinity(0, sizeof original, &original);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &original)) cpus.push_back(cpu);
    }
    if (cpus.size() >= 2) {
        floor.migrationNs = MedianNsPerCall(9, 200, [&](int i) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpus[static_cast<size_t>(i) % 2], &one);
            sched_setaffinity(0, sizeof one, &one);
            (void)sched_getcpu();  // running there
        });
        sched_setaffinity(0, sizeof original, &original);
    }
    floor.cpuidNs = MedianNsPerCall(9, 5000, [](int i) {
        unsigned a = static_cast<unsigned>(i & 1), b, c = 0, d;
        __asm__ volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
    });
    // What a thread pays for going to sleep and being woken by its timer, as the monitor's
    // threads do between their readings (the processor idles meanwhile, as it would).
    floor.sleepNs = MedianNsPerCall(9, 20, [](int) {
        const timespec pause{0, 2 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    });
    return floor;
}

// ---- one monitor run ------------------------------------------------------------------------

struct Snapshot {
    Clock::time_point when;
    preload_stats_block stats{};
    uint64_t mainNs = 0;   // CPU time of the main thread
    uint64_t otherNs = 0;  // of all other threads, including ones that ended
    uint64_t otherSwitches = 0;  // context switches of all other threads
    uint64_t sleeps = 0;         // voluntary context switches of every thread
};

struct RunFigures {
    bool ok = false;
    std::string why;
    double startupMs = 0;
    double refreshes = 0;
    double requests = 0, migrations = 0, cpuids = 0, stats = 0;   // per refresh
    double ownMainMs = 0, ownOtherMs = 0;               // per refresh
    double simMs = 0;                                   // per refresh
    double processMs = 0;                               // per refresh: every thread, simulation included
    double bgSwitches = 0;                              // per refresh
    double sleeps = 0;                                  // per refresh, all threads
    double peakRssMb = 0;
};

uint64_t ReadSchedstatNs(const std::string& path) {
    std::ifstream in(path);
    uint64_t ns = 0;
    in >> ns;
    return ns;
}

struct Switches {
    uint64_t voluntary = 0;  // the thread slept or waited
    uint64_t forced = 0;     // the thread was preempted
};

Switches ReadSwitches(const std::string& statusPath) {
    std::ifstream status(statusPath);
    std::string line;
    Switches switches;
    while (std::getline(status, line)) {
        const uint64_t value = std::strtoull(line.c_str() + line.find(':') + 1, nullptr, 10);
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            switches.voluntary = value;
        } else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
            switches.forced = value;
        }
    }
    return switches;
}

// CPU time of every thread of the process, the context switches of the threads other than the
// main one and the sleeps of all. Threads that ended are lost here, which is why the benchmark
// snapshots while the engine's threads run steadily.
void ReadThreadTimes(pid_t pid, Snapshot& s) {
    s.mainNs = s.otherNs = s.otherSwitches = s.sleeps = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const uint64_t ns = ReadSchedstatNs(tasks + "/" + entry->d_name + "/schedstat");
        const Switches switches = ReadSwitches(tasks + "/" + entry->d_name + "/status");
        s.sleeps += switches.voluntary;
        if (std::atoi(entry->d_name) == pid) {
            s.mainNs = ns;
        } else {
            s.otherNs += ns;
            s.otherSwitches += switches.voluntary + switches.forced;
        }
    }
    closedir(dir);
}

double PeakRssMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

class MonitorRun {
public:
    // logging: `ardentis --log csv` (one line a second) instead of the display.
    MonitorRun(const std::string& machine, bool logging) : logging_(logging) {
        statsPath_ = "/tmp/ardentis-bench-" + std::to_string(getpid()) + ".stats";
        std::remove(statsPath_.c_str());
        winsize size{};
        size.ws_row = 50;
        size.ws_col = 120;
        start_ = Clock::now();
        child_ = forkpty(&master_, nullptr, nullptr, &size);
        if (child_ == 0) {
            setenv("PELMIX_SIM_STATS", statsPath_.c_str(), 1);
            setenv("ARDENTIS_BUILD_DIR", kBuild.c_str(), 1);
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            if (chdir("/tmp") != 0) _exit(126);  // the dump goes there
            const std::string simrun = kSource + "/scripts/simrun";
            const std::string program = kBuild + "/ardentis";
            if (logging_) {
                execl(simrun.c_str(), simrun.c_str(), machine.c_str(), "--", program.c_str(), "--log", "csv",
                      static_cast<char*>(nullptr));
            } else {
                execl(simrun.c_str(), simrun.c_str(), machine.c_str(), "--", program.c_str(),
                      static_cast<char*>(nullptr));
            }
            _exit(127);
        }
    }

    ~MonitorRun() {
        if (child_ > 0) {
            // simrun execs the program: the signal reaches it.
            if (logging_ || write(master_, "q", 1) != 1) kill(child_, SIGTERM);
            const auto deadline = Clock::now() + std::chrono::seconds(5);
            int status = 0;
            while (waitpid(child_, &status, WNOHANG) == 0) {
                Drain(50);
                if (Clock::now() > deadline) {
                    kill(child_, SIGKILL);
                    waitpid(child_, &status, 0);
                    break;
                }
            }
        }
        if (stats_) munmap(stats_, sizeof *stats_);
        if (master_ >= 0) close(master_);
        std::remove(statsPath_.c_str());
    }

    // Waits for the first drawn frame; false when it does not come (then why says what the
    // program printed last).
    bool WaitForFirstFrame(double& startupMs, std::string& why) {
        const auto deadline = Clock::now() + std::chrono::seconds(120);
        while (Clock::now() < deadline) {
            if (!Drain(100) && exited_) break;
            // The first frame has been drawn once the title of the information box is there;
            // every machine has that box, with or without package boxes below it. The log's
            // first line is its header, written once the start-up is done.
            if (seen_.find(logging_ ? "time," : "Processor Information") != std::string::npos) {
                startupMs = std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
                if (MapStats()) return true;
                why = "no figures from the preload library";
                return false;
            }
        }
        why = (exited_ ? "ended before a frame: " : "no frame within 120 s: ") + LastLine();
        return false;
    }

    // Keeps the terminal drained for the given time.
    void Run(double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) Drain(50);
    }

    // A snapshot right after a frame: output arrives, then the terminal stays quiet a while.
    // False when the program ended or wrote nothing for 5 s (a frame in which no value
    // changed writes nothing, so such a machine gives no boundary to measure between).
    bool AtFrameBoundary(Snapshot& s) {
        const auto giveUp = Clock::now() + std::chrono::seconds(5);
        while (!Drain(500)) {
            if (exited_ || Clock::now() > giveUp) return false;
        }
        while (Drain(100)) {
        }
        s.when = Clock::now();
        ReadThreadTimes(child_, s);
        s.stats = *stats_;
        return !exited_;
    }

    pid_t Pid() const { return child_; }

private:
    // Reads what the monitor wrote within waitMs; true when something came.
    bool Drain(int waitMs) {
        fd_set in;
        FD_ZERO(&in);
        FD_SET(master_, &in);
        timeval wait{waitMs / 1000, (waitMs % 1000) * 1000};
        if (select(master_ + 1, &in, nullptr, nullptr, &wait) <= 0) return false;
        char buffer[8192];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            exited_ = true;
            return false;
        }
        if (seen_.size() < (1u << 20)) seen_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    // The last line with text that the program wrote, without terminal control sequences.
    std::string LastLine() const {
        std::string text, last;
        for (size_t i = 0; i < seen_.size(); ++i) {
            const char c = seen_[i];
            if (c == '\033') {
                // CSI: up to the final byte; other escapes: one more byte.
                if (i + 1 < seen_.size() && seen_[i + 1] == '[') {
                    i += 2;
                    while (i < seen_.size() && (seen_[i] < 0x40 || seen_[i] > 0x7e)) ++i;
                } else {
                    ++i;
                }
            } else if (c == '\n' || c == '\r') {
                if (text.find_first_not_of(' ') != std::string::npos) last = text;
                text.clear();
            } else if (c >= ' ') {
                text += c;
            }
        }
        if (text.find_first_not_of(' ') != std::string::npos) last = text;
        return last.empty() ? "no output" : last;
    }

    bool MapStats() {
        const int fd = open(statsPath_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof *stats_)) {
            close(fd);
            return false;
        }
        void* map = mmap(nullptr, sizeof *stats_, PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        if (map == MAP_FAILED) return false;
        stats_ = static_cast<preload_stats_block*>(map);
        return stats_->magic == PRELOAD_STATS_MAGIC && stats_->version == PRELOAD_STATS_VERSION;
    }

    bool logging_;
    std::string statsPath_;
    Clock::time_point start_;
    pid_t child_ = -1;
    int master_ = -1;
    bool exited_ = false;
    std::string seen_;
    preload_stats_block* stats_ = nullptr;
};

RunFigures RunOnce(const Machine& machine, double seconds, bool logging = false) {
    RunFigures f;
    MonitorRun run(machine.name, logging);
    if (!run.WaitForFirstFrame(f.startupMs, f.why)) {
        return f;
    }
    run.Run(2.0);  // warm-up: the engine's threads settle
    Snapshot a, b;
    if (!run.AtFrameBoundary(a)) {
        f.why = "no frame boundary (no output for 5 s, or the program ended)";
        return f;
    }
    run.Run(seconds);
    if (!run.AtFrameBoundary(b)) {
        f.why = "no frame boundary (no output for 5 s, or the program ended)";
        return f;
    }
    f.refreshes = std::max(1.0, std::round(std::chrono::duration<double>(b.when - a.when).count()));
    const double n = f.refreshes;
    f.requests = (b.stats.requests - a.stats.requests) / n;
    f.migrations = (b.stats.migrations - a.stats.migrations) / n;
    f.cpuids = (b.stats.cpuids - a.stats.cpuids) / n;
    f.stats = (b.stats.stats - a.stats.stats) / n;
    const double simMain = static_cast<double>(b.stats.sim_ns_main - a.stats.sim_ns_main);
    const double simOther = static_cast<double>(b.stats.sim_ns_other - a.stats.sim_ns_other);
    f.simMs = (simMain + simOther) / n / 1e6;
    f.ownMainMs = std::max(0.0, (static_cast<double>(b.mainNs - a.mainNs) - simMain) / n / 1e6);
    f.ownOtherMs = std::max(0.0, (static_cast<double>(b.otherNs) - static_cast<double>(a.otherNs) - simOther) / n / 1e6);
    f.processMs = (static_cast<double>(b.mainNs - a.mainNs) + static_cast<double>(b.otherNs) -
                   static_cast<double>(a.otherNs)) / n / 1e6;
    f.bgSwitches = static_cast<double>(b.otherSwitches - a.otherSwitches) / n;
    f.sleeps = static_cast<double>(b.sleeps - a.sleeps) / n;
    f.peakRssMb = PeakRssMb(run.Pid());
    f.ok = true;
    return f;
}

// Peak RSS in MB of `ardentis --version` started the way the monitor is, with or without the
// simulated machine; 0 when it does not run.
double VersionPeakRssMb(const std::string& machine) {
    const std::string statsPath = "/tmp/ardentis-bench-" + std::to_string(getpid()) + ".version-stats";
    std::remove(statsPath.c_str());
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        const std::string program = kBuild + "/ardentis";
        if (machine.empty()) {
            unsetenv("LD_PRELOAD");
            execl(program.c_str(), program.c_str(), "--version", static_cast<char*>(nullptr));
        } else {
            setenv("PELMIX_SIM_STATS", statsPath.c_str(), 1);
            setenv("ARDENTIS_BUILD_DIR", kBuild.c_str(), 1);
            const std::string simrun = kSource + "/scripts/simrun";
            execl(simrun.c_str(), simrun.c_str(), machine.c_str(), "--", program.c_str(), "--version",
                  static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return 0;
    }
    if (machine.empty()) return usage.ru_maxrss / 1024.0;
    // simrun is a shell that execs the program, so the preload library's figure is the program's.
    preload_stats_block stats{};
    std::ifstream in(statsPath, std::ios::binary);
    in.read(reinterpret_cast<char*>(&stats), sizeof stats);
    std::remove(statsPath.c_str());
    return in && stats.magic == PRELOAD_STATS_MAGIC ? stats.rss_peak_kb / 1024.0 : 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// "median [min-max]" of the runs' figures.
std::string Spread(const std::vector<double>& v, const char* format) {
    const std::string three = std::string(format) + " [" + format + "-" + format + "]";
    char text[64];
    std::snprintf(text, sizeof text, three.c_str(), Median(v), *std::min_element(v.begin(), v.end()),
                  *std::max_element(v.begin(), v.end()));
    return text;
}

int CountProcessors(const std::string& machinePath) {
    std::ifstream in(machinePath);
    std::string word;
    while (in >> word) {
        if (word == "cpus") {
            int n = 0;
            in >> n;
            return n;
        }
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 8;
    int repeats = 3;
    double callgrindSeconds = 10;  // 0: no instruction counts
    std::vector<Machine> machines;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--repeats" && i + 1 < argc) {
            repeats = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--callgrind-seconds" && i + 1 < argc) {
            callgrindSeconds = std::max(0.0, std::atof(argv[++i]));
        } else if (arg == "--no-callgrind") {
            callgrindSeconds = 0;
        } else if (arg == "--help" || arg == "-h" || arg[0] == '-') {
            std::fprintf(stderr, "usage: bench_refresh [--seconds N] [--repeats R] [--callgrind-seconds S | "
                                 "--no-callgrind] [MACHINE ...]\n");
            return arg[0] == '-' && arg != "--help" && arg != "-h" ? 2 : 0;
        } else {
            machines.push_back({arg, 0});
        }
    }
    if (machines.empty()) {
        for (const char* name : kDefaultMachines) machines.push_back({name, 0});
    }

    const Floor floor = MeasureFloor();
    std::printf("Floor on this host (median of 9 batches): open+ioctl+close %.2f us, migration %.2f us, "
                "CPUID %.3f us, stat %.2f us; not in the floor: a timed sleep and its wake-up %.2f us\n",
                floor.tripletNs / 1e3, floor.migrationNs / 1e3, floor.cpuidNs / 1e3, floor.statNs / 1e3,
                floor.sleepNs / 1e3);
    std::printf("Per refresh, between two frames %.0f s apart after a 2 s warm-up; %d runs per machine: "
                "median [min-max].\n\n",
                seconds, repeats);
    std::printf("%-18s %5s %9s %8s %6s %7s %8s %8s %7s %8s %18s %8s %19s %9s\n", "machine", "LPs", "requests",
                "migrate", "cpuid", "sleeps", "main ms", "bg ms", "bg csw", "sim ms", "own ms", "floor ms",
                "(own+floor)/floor", "own us/LP");

    // The second table: start-up and memory.
    struct Footprint {
        std::string machine;
        int threads = 0;
        std::string startup;  // ms, median [min-max]
        double startupPerLpMs = 0;  // median start-up over the processors
        double rssMb = 0, simRssMb = 0;
    };
    std::vector<Footprint> footprints;
    // The third table: what --log costs per record against the display's refresh.
    struct LogCost {
        std::string machine;
        int threads = 0;
        double requests = 0;
        double own = 0, displayOwn = 0;
        std::string process;  // median [min-max]
        double processMedian = 0, displayProcess = 0;
    };
    std::vector<LogCost> logCosts;
    const double plainRssMb = VersionPeakRssMb("");

    for (Machine machine : machines) {
        const std::string path = kSource + "/sim/machines/" + machine.name + ".machine";
        if (access(path.c_str(), R_OK) != 0) continue;
        machine.threads = CountProcessors(path);
        std::vector<RunFigures> runs;
        std::string why;
        for (int r = 0; r < repeats; ++r) {
            RunFigures f = RunOnce(machine, seconds);
            if (f.ok) {
                runs.push_back(f);
            } else {
                why = f.why;
            }
        }
        if (runs.empty()) {
            std::printf("%-18s %5d   (no figures: %s)\n", machine.name.c_str(), machine.threads, why.c_str());
            continue;
        }
        std::vector<double> own, process, ratio, perLp, mainMs, bgMs, bgSwitches, sim, startup, rss, floors;
        std::vector<double> requestCounts, migrationCounts, cpuidCounts, sleepCounts;
        for (const RunFigures& f : runs) {
            const double fl = (f.requests * floor.tripletNs + f.migrations * floor.migrationNs +
                               f.cpuids * floor.cpuidNs + f.stats * floor.statNs) / 1e6;
            const double o = f.ownMainMs + f.ownOtherMs;
            own.push_back(o);
            process.push_back(f.processMs);
            ratio.push_back(fl > 0 ? (o + fl) / fl : 0);
            perLp.push_back(o * 1e3 / machine.threads);
            mainMs.push_back(f.ownMainMs);
            bgMs.push_back(f.ownOtherMs);
            bgSwitches.push_back(f.bgSwitches);
            floors.push_back(fl);
            sim.push_back(f.simMs);
            startup.push_back(f.startupMs);
            rss.push_back(f.peakRssMb);
            requestCounts.push_back(f.requests);
            migrationCounts.push_back(f.migrations);
            cpuidCounts.push_back(f.cpuids);
            sleepCounts.push_back(f.sleeps);
        }
        const double floorMs = Median(floors);
        std::printf("%-18s %5d %9.1f %8.1f %6.1f %7.1f %8.3f %8.3f %7.0f %8.2f %18s %8.3f %19s %9.2f\n",
                    machine.name.c_str(), machine.threads, Median(requestCounts), Median(migrationCounts),
                    Median(cpuidCounts), Median(sleepCounts), Median(mainMs), Median(bgMs), Median(bgSwitches),
                    Median(sim), Spread(own, "%.3f").c_str(), floorMs, Spread(ratio, "%.2f").c_str(),
                    Median(perLp));
        std::fflush(stdout);
        Footprint footprint;
        footprint.machine = machine.name;
        footprint.threads = machine.threads;
        footprint.startup = Spread(startup, "%.0f");
        footprint.startupPerLpMs = Median(startup) / machine.threads;
        footprint.rssMb = *std::max_element(rss.begin(), rss.end());
        const double withSimulation = VersionPeakRssMb(machine.name);
        footprint.simRssMb = withSimulation > 0 && plainRssMb > 0 ? std::max(0.0, withSimulation - plainRssMb) : 0;
        footprints.push_back(footprint);

        std::vector<double> logOwn, logProcess, logRequests;
        for (int r = 0; r < repeats; ++r) {
            const RunFigures f = RunOnce(machine, seconds, true);
            if (f.ok) {
                logOwn.push_back(f.ownMainMs + f.ownOtherMs);
                logProcess.push_back(f.processMs);
                logRequests.push_back(f.requests);
            }
        }
        if (!logOwn.empty()) {
            logCosts.push_back({machine.name, machine.threads, Median(logRequests), Median(logOwn), Median(own),
                                Spread(logProcess, "%.3f"), Median(logProcess), Median(process)});
        }
    }

    std::printf("\n%-18s %5s %18s %10s %10s %10s %11s\n", "machine", "LPs", "start ms", "start/LP", "peak RSS",
                "sim RSS", "program RSS");
    for (const Footprint& f : footprints) {
        std::printf("%-18s %5d %18s %7.2f ms %7.1f MB %7.1f MB %8.1f MB\n", f.machine.c_str(), f.threads,
                    f.startup.c_str(), f.startupPerLpMs, f.rssMb, f.simRssMb, f.rssMb - f.simRssMb);
    }

    if (callgrindSeconds <= 0) return 0;
    std::printf("\nInstructions per refresh under callgrind (%.0f s counted after the first frame and a 3 s warm-up; "
                "main thread per refresh made, other threads per second):\n%-18s %5s %9s %14s %14s %12s %7s\n",
                callgrindSeconds, "machine", "LPs", "refreshes", "own Ir", "sim Ir", "own Ir/LP", "own %");
    std::fflush(stdout);
    for (const Footprint& f : footprints) {
        const auto figures =
            bench::RunUnderCallgrind(kBuild, kSource + "/sim/machines/" + f.machine + ".machine", f.threads,
                                     callgrindSeconds);
        if (!figures.ok) {
            std::printf("%-18s %5d   (no figures: %s)\n", f.machine.c_str(), f.threads, figures.why.c_str());
            continue;
        }
        const double n = static_cast<double>(figures.main.refreshes);
        const double own = figures.OwnPerRefresh();
        const double sim = figures.SimulationPerRefresh();
        std::printf("%-18s %5d %9.0f %14.0f %14.0f %12.0f %6.1f%%\n", f.machine.c_str(), f.threads, n, own, sim,
                    own / f.threads, 100.0 * own / (own + sim));
        std::fflush(stdout);
    }

    std::printf("\n%-18s %5s %9s %10s %10s %21s %12s %12s\n", "machine", "LPs", "requests", "log own", "disp own",
                "log process ms", "disp process", "log/display");
    for (const LogCost& c : logCosts) {
        std::printf("%-18s %5d %9.1f %10.3f %10.3f %21s %12.3f %12.2f\n", c.machine.c_str(), c.threads, c.requests,
                    c.own, c.displayOwn, c.process.c_str(), c.displayProcess,
                    c.displayProcess > 0 ? c.processMedian / c.displayProcess : 0);
    }
    return 0;
}
