#include "app/program.h"

#include "app/command_line.h"
#include "app/display_state.h"
#include "app/display_terminal.h"
#include "app/driver_path.h"
#include "app/key_loop.h"
#include "app/log_run.h"
#include "app/ncurses_cpu_information_element.h"
#include "app/package_element_factory.h"
#include "app/refresh_timer.h"
#include "app/startup_check.h"
#include "app/startup_dump.h"
#include "app/stop_signals.h"
#include "diagnostics/register_dump.h"
#include "diagnostics/imps.h"
#include "model/cpu_package.h"
#include "model/system.h"
#include "platform/measure_cpu_clock.h"
#include "platform/optimal_hw_timer.h"

#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

constexpr const char* kWelcome = "Welcome to Ardentis v1.19.4 for Linux!";
constexpr int kRefreshIntervalMs = 1000;

void Say(const char* text, bool endLine) {
    std::cout << text;
    if (endLine) {
        std::cout << '\n';
    }
    std::cout.flush();
}

void SetUpTerminal() {
    // The terminal's character set decides how the degree sign is written.
    setlocale(LC_CTYPE, "");
    initscr();
    noecho();
    keypad(stdscr, TRUE);
    DefineScrollingKeys();
    scrollok(stdscr, TRUE);
    curs_set(0);
    if (has_colors()) {
        use_default_colors();
        start_color();
    }
}

// Lays the elements out top to bottom with no gap; returns the content height. measuredClock:
// the processor clock measured at start-up, in MHz (0 for none).
int CreateElements(DisplayState& display, System& system, float measuredClock) {
    auto& packages = system.GetPackages();
    auto information = std::make_shared<NcursesCpuInformationElement>(
        display.window, packages, static_cast<int64_t>(measuredClock * 1000.0f));
    display.elements.push_back(information);
    int contentHeight = information->Layout(0);
    for (size_t i = 0; i < packages.size(); ++i) {
        auto element = CreatePackageElement(static_cast<int>(i), display.window, packages[i]);
        contentHeight += element->Layout(contentHeight);
        display.elements.push_back(element);
    }
    return contentHeight;
}

// The refresh of one tick: the model, then every element's values, then the screen.
void RefreshTick() {
    DisplayState& display = Display();
    if (display.running == 0) {
        return;
    }
    UpdateAllPackages();
    for (const auto& element : display.elements) {
        element->Refresh();
    }
    wrefresh(display.window);
}

// What the hardware model could not read, once, on standard error.
void SayNotices(const System& system) {
    for (const std::string& notice : system.GetNotices()) {
        std::fprintf(stderr, "ardentis: %s\n", notice.c_str());
    }
}

// Ends a start-up that a signal interrupted: what was opened is closed (the engine threads
// stop with the systems; the lock objects close when the process ends).
int EndStartup(int status) {
    DestroySystems();
    return status;
}

// --dump [FILE]: the register dump without the display. A processor the vendor models do not
// support is still dumped (through the generic model), for its owner to send in.
int RunDump(const std::string& path, bool kernelInterfaces) {
    // Standard output may be the dump itself: what the start-up has to say goes to stderr.
    ChooseDriverPath(kernelInterfaces, std::cerr, false);
    const StartupResult access = CheckHardwareAccess();
    if (!access.ok) {
        std::fprintf(stderr, "%s\n", access.reason.c_str());
        return EndStartup(kExitFailed);
    }
    System* system = System::Instance();
    if (system->Init() == kSystemOk) {
        SayNotices(*system);
    }
    int result = 0;
    std::string reason;
    if (path == "-") {
        // A reader that stops early (| head) ends the dump quietly, with its locks closed.
        std::signal(SIGPIPE, SIG_IGN);
        result = WriteRegisterDump(stdout, kRegisterDumpTitle);
        if (result == EPIPE) {
            return EndStartup(128 + SIGPIPE);
        }
    } else {
        result = WriteRegisterDump(path, kRegisterDumpTitle, &reason);
    }
    if (StopSignal() != 0) {
        return EndStartup(StopSignalExitStatus());
    }
    if (result != 0) {
        if (result > 0 && reason.empty()) {
            reason = std::string("standard output: ") + std::strerror(result);
        }
        std::fprintf(stderr, "ardentis: %s\n", DumpFailureText(result, reason).c_str());
    }
    return EndStartup(result == 0 ? kExitOk : kExitFailed);
}

int RunMonitor(bool kernelInterfaces) {
    Say(kWelcome, true);
    ChooseDriverPath(kernelInterfaces, std::cout);
    Say("Initializing... ", false);
    const StartupResult started = InitialiseSystem();
    if (!started.ok) {
        ReportFailed(started.reason);
        return kExitFailed;
    }
    Say("OK", true);
    System* system = System::Instance();
    SayNotices(*system);
    if (StopSignal() != 0) {
        return EndStartup(StopSignalExitStatus());
    }
    const std::string terminalProblem = DisplayTerminalProblem();
    if (!terminalProblem.empty()) {
        std::fprintf(stderr, "%s\n", terminalProblem.c_str());
        return EndStartup(kExitFailed);
    }

    OptimalHwTimer hwTimer(system->GetKernel());
    float measuredClock = 0.0f;
    if (hwTimer.Init()) {
        measuredClock = MeasureCpuClock(&hwTimer, true);
        std::cout << "OS CPU MHz: " << measuredClock << '\n';
        std::cout.flush();
    }

    CreateStartupDump(std::cout);

    ImpsProcessor firstProcessor{};
    if (Imps::Instance().GetProcessor(0, &firstProcessor)) {
        Say("Read Imps success", true);
    }

    UpdateAllPackages();
    if (StopSignal() != 0) {
        return EndStartup(StopSignalExitStatus());
    }

    SetUpTerminal();
    InstallSuspendSignals();
    DisplayState& display = Display();
    display.window = newwin(LINES, COLS, 0, 0);
    const int contentHeight = CreateElements(display, *system, measuredClock);
    refresh();

    itimerval timer{};
    if (start_timer(kRefreshIntervalMs, timer, OnTimer) != 0) {
        endwin();
        std::perror("start_timer");
        return 255;
    }

    InstallStopSignals(true);
    KeyLoop loop(display, contentHeight);
    loop.Run([] { return wgetch(stdscr); }, RefreshTick);

    display.running = 0;
    const int stopped = stop_timer(timer);
    RemoveSuspendSignals();
    // Terminals without a separate screen for full-screen programs would keep the last frame
    // above the prompt.
    clear();
    refresh();
    endwin();
    if (stopped != 0) {
        std::perror("stop_timer");
    }
    DestroySystems();
    return StopSignal() != 0 ? StopSignalExitStatus() : 0;
}

}  // namespace

int RunArdentis(const std::vector<std::string>& args) {
    const CommandLine command = ParseCommandLine(args);
    switch (command.mode) {
        case RunMode::Version:
            std::printf("%s\n", kVersionText);
            return 0;
        case RunMode::Help:
            std::fputs(kHelpText, stdout);
            return 0;
        case RunMode::Invalid:
            std::fprintf(stderr, "%s\n%s\n", command.error.c_str(), kUsageText);
            return kExitUsage;
        case RunMode::Dump:
            InstallStopSignals(false);
            return RunDump(command.dumpPath, KernelInterfacesAsked(command.kernelInterfaces));
        case RunMode::Log:
            InstallStopSignals(false);
            return RunLog(command.log, KernelInterfacesAsked(command.kernelInterfaces));
        case RunMode::Monitor:
            break;
    }
    InstallStopSignals(false);
    return RunMonitor(KernelInterfacesAsked(command.kernelInterfaces));
}

void UpdateAllPackages() {
    System* system = System::Instance();
    for (const auto& package : system->GetPackages()) {
        package->Update(system->GetKernel());
    }
}
