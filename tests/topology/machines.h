// The simulated machines of the topology tests. CPUID values follow the vendors' published
// register layouts and values reported for these parts; leaves the code under test does not
// read are left out.
#pragma once

#include "simulated_machine.h"

namespace machines {

SimulatedMachine IntelCoreI9_9900K();        // 8 cores, 16 threads, leaf 0xB
SimulatedMachine IntelCore2QuadQ6600();      // 4 cores on two dies, no leaf 0xB (leaf 4)
SimulatedMachine DualIntelXeonE5_2670();     // two packages of 8 cores, 16 threads
SimulatedMachine AmdRyzen9_3950X();          // family 17h model 71h: 2 CCDs x 2 CCXs x 4 cores
SimulatedMachine AmdRyzen9_7950X();          // family 19h model 61h with leaf 0x80000026
SimulatedMachine DualPentiumIII();           // two packages without HTT, APIC IDs in the MP table
SimulatedMachine ViaNanoX2();                // Centaur Nano class, two cores
SimulatedMachine HypervisorWithEmptyPackageLevel();  // leaf 0xB package level narrower than SMT

SimulatedMachine IntelPentium4HT();          // NetBurst with HTT, no leaf 4
SimulatedMachine IntelPentiumD950();         // Presler: two single-core dies
SimulatedMachine AmdAthlon64X2();            // K8, leaf 0x80000008 without APIC-ID size
SimulatedMachine AmdPhenomIIX6();            // K10 Thuban, six cores on one die
SimulatedMachine AmdOpteron6174();           // K10 Magny-Cours, two six-core dies
SimulatedMachine HygonDhyana();              // vendor without rules of its own
SimulatedMachine ViaNanoPaired();            // Nano with cores on paired APIC IDs
SimulatedMachine StuckExtendedTopology();    // leaf 0xB whose level number never advances
SimulatedMachine Intel486();                 // no CPUID beyond leaf 1 features

}  // namespace machines
