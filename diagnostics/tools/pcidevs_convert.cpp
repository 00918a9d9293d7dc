// pcidevs-convert PCI_IDS OUTPUT: writes the description file "pcidevs.txt" from the PCI ID
// database. The output appears whole or not at all (written beside it, then renamed).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "diagnostics/tools/pci_ids_converter.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: pcidevs-convert PCI_IDS OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "pcidevs-convert: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::string output = argv[2];
    std::string partial = output + ".partial";
    std::ofstream out(partial, std::ios::trunc);
    if (!out) {
        std::cerr << "pcidevs-convert: cannot write " << partial << '\n';
        return 1;
    }
    size_t lines = ardentis::ConvertPciIds(in, out);
    out.close();
    if (in.bad() || !out || lines == 0) {
        std::cerr << "pcidevs-convert: conversion of " << argv[1] << " failed (" << lines << " entries)\n";
        std::remove(partial.c_str());
        return 1;
    }
    if (std::rename(partial.c_str(), output.c_str()) != 0) {
        std::perror("pcidevs-convert: rename");
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
