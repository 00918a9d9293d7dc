// Every machine description of sim/machines, loaded as the simulation loads it and read at
// several moments, idle, busy and at its described loads: what it shows must be possible on
// a real part. A package draws at least what its cores draw (and its graphics); the reported
// temperature (Tctl) is never below the hottest CCD or core sensor of its node, and above it
// by at most a part's offset; temperatures and package power rise with the load.
#include "sim/live_register.h"
#include "sim/machine.h"
#include "sim/machine_parser.h"
#include "sim/node_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kZenTctl = 0x59800;
constexpr uint32_t kIntelPackageEnergy = 0x611, kIntelCoresEnergy = 0x639, kIntelGraphicsEnergy = 0x641;
constexpr uint32_t kAmdCoreEnergy = 0xC001029A, kAmdPackageEnergy = 0xC001029B;
constexpr double kLargestTctlOffset = 27;  // Threadripper 1950X
constexpr uint64_t kSecond = 1000000000ull;
const double kMoments[] = {3.0, 11.5, 19.25, 37.0};  // seconds after the machine was loaded

std::vector<std::string> MachineNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(SIM_MACHINES)) {
        if (entry.path().extension() == ".machine") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

enum class Loads { Described, Idle, Busy };

std::unique_ptr<sim::Machine> Loaded(const std::string& name, Loads load) {
    std::ifstream file(std::string(SIM_MACHINES) + "/" + name + ".machine");
    std::stringstream text;
    text << file.rdbuf();
    auto machine = sim::ParseMachine(text.str());
    if (load != Loads::Described) {
        for (auto& cpu : machine->cpus) cpu.load.SetLoad(0, load == Loads::Busy ? 100.0 : 0.0);
    }
    return machine;
}

bool IsLive(const sim::Machine& m, int cpu, uint32_t msr) {
    auto cell = m.cpus.at(static_cast<size_t>(cpu)).msrs.find(msr);
    return cell != m.cpus[static_cast<size_t>(cpu)].msrs.end() && cell->second.live;
}

// Counts a 32-bit energy counter advanced from one second before nowNs to nowNs.
double CountsPerSecond(sim::Machine& m, int cpu, uint32_t msr, uint64_t nowNs) {
    uint64_t before = 0, after = 0;
    m.ReadMsr(cpu, nowNs - kSecond, msr, before);
    m.ReadMsr(cpu, nowNs, msr, after);
    return static_cast<double>((after - before) & 0xFFFFFFFFull);
}

// Degrees of a Zen Tctl dword: bits 31:21 in eighths, 49 lower in the -49 degree range.
double TctlDegrees(uint32_t raw) {
    const double degrees = (raw >> 21) / 8.0;
    return (raw & (1u << 19)) != 0 || (raw & (3u << 16)) != 0 ? degrees - 49 : degrees;
}

// The processors of each package (APIC ID above the package's core bits) and, within it, the
// first thread of each core: AMD's sizes leaf and topology leaf tell the bits.
struct Package {
    std::vector<int> cpus;
    std::vector<int> coreFirstThreads;
};

std::vector<Package> AmdPackages(const sim::Machine& m) {
    const uint32_t sizes = m.Cpuid(0, 0x80000008, 0).ecx;
    unsigned coreBits = (sizes >> 12) & 0xF;
    if (coreBits == 0) {
        const uint32_t cores = (sizes & 0xFF) + 1;
        while ((1u << coreBits) < cores) ++coreBits;
    }
    const bool topology = m.Cpuid(0, 0x80000000, 0).eax >= 0x8000001E;
    const uint32_t threadsPerCore = topology ? ((m.Cpuid(0, 0x8000001E, 0).ebx >> 8) & 0xFF) + 1 : 1;
    std::map<uint32_t, Package> packages;
    for (size_t c = 0; c < m.cpus.size(); ++c) {
        const uint32_t apicId = m.cpus[c].apicId;
        Package& package = packages[apicId >> coreBits];
        package.cpus.push_back(static_cast<int>(c));
        if (apicId % threadsPerCore == 0) package.coreFirstThreads.push_back(static_cast<int>(c));
    }
    std::vector<Package> list;
    for (auto& [id, package] : packages) list.push_back(package);
    return list;
}

// What a description shows at one moment under one load: per package its power and its
// cores' power (counts per second of the same unit), per Zen node Tctl and its hottest sensor.
struct Figures {
    std::vector<std::pair<double, double>> packageAndCores;
    std::map<uint32_t, std::pair<double, std::optional<double>>> tctlAndHottest;
};

Figures Read(sim::Machine& m, double seconds) {
    const uint64_t now = static_cast<uint64_t>(seconds * 1e9);
    Figures f;
    if (IsLive(m, 0, kIntelPackageEnergy) && IsLive(m, 0, kIntelCoresEnergy)) {
        double parts = CountsPerSecond(m, 0, kIntelCoresEnergy, now);
        if (IsLive(m, 0, kIntelGraphicsEnergy)) parts += CountsPerSecond(m, 0, kIntelGraphicsEnergy, now);
        f.packageAndCores.push_back({CountsPerSecond(m, 0, kIntelPackageEnergy, now), parts});
    }
    if (IsLive(m, 0, kAmdPackageEnergy)) {
        for (const Package& package : AmdPackages(m)) {
            double cores = 0;
            for (int cpu : package.coreFirstThreads) {
                if (IsLive(m, cpu, kAmdCoreEnergy)) cores += CountsPerSecond(m, cpu, kAmdCoreEnergy, now);
            }
            f.packageAndCores.push_back({CountsPerSecond(m, package.cpus.front(), kAmdPackageEnergy, now), cores});
        }
    }
    for (const auto& [node, space] : m.smn) {
        if (space.live.count(kZenTctl) == 0) continue;
        const double tctl = TctlDegrees(m.ReadSmn(0, now, node, kZenTctl));
        f.tctlAndHottest[node] = {tctl, sim::HottestOnNode(sim::LiveContext{m, 0, now}, node)};
    }
    return f;
}

class MachinePhysics : public testing::TestWithParam<std::string> {};

TEST_P(MachinePhysics, PackagesDrawWhatTheirPartsDrawAndTctlStandsForTheHottestSensor) {
    for (const Loads load : {Loads::Described, Loads::Idle, Loads::Busy}) {
        auto machine = Loaded(GetParam(), load);
        for (const double moment : kMoments) {
            SCOPED_TRACE("load " + std::to_string(static_cast<int>(load)) + ", at " + std::to_string(moment) + " s");
            const Figures f = Read(*machine, moment);
            for (const auto& [package, cores] : f.packageAndCores) {
                EXPECT_GE(package * 1.005, cores) << "the cores draw more than their package";
            }
            for (const auto& [node, reading] : f.tctlAndHottest) {
                const auto& [tctl, hottest] = reading;
                if (!hottest) continue;
                EXPECT_GE(tctl, *hottest - 0.25) << "node " << node << ": Tctl below its hottest sensor";
                EXPECT_LE(tctl, *hottest + kLargestTctlOffset + 0.25) << "node " << node;
            }
        }
    }
}

TEST_P(MachinePhysics, TemperaturesAndPowerRiseWithTheLoad) {
    auto idle = Loaded(GetParam(), Loads::Idle);
    auto busy = Loaded(GetParam(), Loads::Busy);
    for (const double moment : kMoments) {
        SCOPED_TRACE("at " + std::to_string(moment) + " s");
        const Figures low = Read(*idle, moment);
        const Figures high = Read(*busy, moment);
        ASSERT_EQ(low.packageAndCores.size(), high.packageAndCores.size());
        for (size_t p = 0; p < low.packageAndCores.size(); ++p) {
            EXPECT_GT(high.packageAndCores[p].first, low.packageAndCores[p].first) << "package " << p;
        }
        for (const auto& [node, reading] : low.tctlAndHottest) {
            EXPECT_GT(high.tctlAndHottest.at(node).first, reading.first) << "node " << node;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDescription, MachinePhysics, testing::ValuesIn(MachineNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
