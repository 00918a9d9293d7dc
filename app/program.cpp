#include "app/program.h"

#include "app/display_state.h"
#include "app/key_loop.h"
#include "app/ncurses_cpu_information_element.h"
#include "app/package_element_factory.h"
#include "app/refresh_timer.h"
#include "app/startup_dump.h"
#include "diagnostics/imps.h"
#include "model/cpu_package.h"
#include "model/system.h"
#include "platform/measure_cpu_clock.h"
#include "platform/optimal_hw_timer.h"

#include <clocale>
#include <cstdio>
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
    scrollok(stdscr, TRUE);
    curs_set(0);
    if (has_colors()) {
        use_default_colors();
        start_color();
    }
}

// Lays the elements out top to bottom with no gap; returns the content height.
int CreateElements(DisplayState& display, System& system) {
    auto& packages = system.GetPackages();
    auto information = std::make_shared<NcursesCpuInformationElement>(display.window, packages);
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

}  // namespace

void UpdateAllPackages() {
    System* system = System::Instance();
    for (const auto& package : system->GetPackages()) {
        package->Update(system->GetKernel());
    }
}

int RunArdentis() {
    Say(kWelcome, true);
    System* system = System::Instance();
    Say("Initializing... ", false);
    if (system->Init() != kSystemOk) {
        Say("Failed", true);
        return 1;
    }
    Say("OK", true);

    OptimalHwTimer hwTimer(system->GetKernel());
    if (hwTimer.Init()) {
        std::cout << "OS CPU MHz: " << MeasureCpuClock(&hwTimer, true) << '\n';
        std::cout.flush();
    }

    CreateStartupDump(std::cout);

    ImpsProcessor firstProcessor{};
    if (Imps::Instance().GetProcessor(0, &firstProcessor)) {
        Say("Read Imps success", true);
    }

    UpdateAllPackages();

    SetUpTerminal();
    DisplayState& display = Display();
    display.window = newwin(LINES, COLS, 0, 0);
    const int contentHeight = CreateElements(display, *system);
    refresh();

    itimerval timer{};
    if (start_timer(kRefreshIntervalMs, timer, OnTimer) != 0) {
        endwin();
        std::perror("start_timer");
        return 255;
    }

    KeyLoop loop(display, contentHeight);
    loop.Run([] { return wgetch(stdscr); }, RefreshTick);

    display.running = 0;
    const int stopped = stop_timer(timer);
    endwin();
    if (stopped != 0) {
        std::perror("stop_timer");
    }
    DestroySystems();
    return 0;
}
