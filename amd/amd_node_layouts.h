// Where the generation classes of AmdCpuNode find their cores and which blocks they keep: the
// parameters of the shared enumeration and set-up steps.
#pragma once

#include <cstdint>
#include <span>

// Core enumeration of the APUs and single-CCD parts: one CCD 0. Bit i of coreBits names
// core coreOfBit[i] (i itself when the map is empty; negative: no core).
struct AmdNodeSingleCcdLayout {
    uint32_t coreBits;
    uint32_t enableRegister;  // function 1: enabled cores
    uint32_t fuseOffset;      // limit register block: disabled cores
    uint32_t fuseShift;
    std::span<const int8_t> coreOfBit;
};

// Present and disabled CCDs of a multi-CCD part; count = number of CCD bits.
struct AmdNodeCcdMasks {
    uint32_t present;
    uint32_t disabled;
    uint32_t count;
};

// Where each CCD's eight core bits are: a byte of function 1 dword enableRegister +
// (id AND NOT 3), and the fuse dword fuseOffset of the CCD's register block.
struct AmdNodeCcdCoreRegisters {
    uint32_t enableRegister;
    uint32_t fuseOffset;
};

// What a generation keeps beyond the three blocks of every node.
struct AmdNodeExtraBlocks {
    bool perCcd;    // one block per CCD with core records
    uint32_t base;  // one more block (0: none)
    uint32_t size;
};
