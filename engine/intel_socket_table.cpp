// Package sockets of Intel processors by family-model value, with the platform id (MSR 0x17
// bits 52:50), the server flag or the stepping where a generation came in several packages.
#include "engine/intel_ident_tables.h"

namespace ardentis::intel {

namespace {

// Socket texts used by more than one row are named once here. Texts used by a single row are
// written inline.
constexpr const char* kSlot1 = "Slot 1 (242 contacts)";
constexpr const char* kSlot2 = "Slot 2 (330 contacts)";
constexpr const char* kMiniCartridge = "Mini Cartridge (240 pin)";
constexpr const char* kSocket370 = "Socket 370 (370-pin)";
constexpr const char* kSocket478 = "Socket 478 (478-pin)";
constexpr const char* kSocket604 = "Socket 604 (mPGA604)";
constexpr const char* kLga775 = "LGA 775 (Socket T)";
constexpr const char* kSocketM = "Socket M (479-pin)";
constexpr const char* kSocketP = "Socket P (mFCPGA-478)";
constexpr const char* kLga1366 = "LGA 1366 (Socket B)";
constexpr const char* kLga1156 = "LGA 1156 (Socket H)";
constexpr const char* kLga1356 = "LGA 1356 (Socket B2)";
constexpr const char* kLga2011 = "LGA 2011 (Socket R)";
constexpr const char* kLga1567 = "LGA 1567 (Socket LS)";
constexpr const char* kBga1168 = "Socket 1168 (BGA1168)";
constexpr const char* kFcbga1170 = "Socket 1170 (FCBGA1170)";
constexpr const char* kUtfcbga1380 = "Socket 1380 (UTFCBGA1380)";
constexpr const char* kFcbga1356 = "Socket 1356 (FCBGA1356)";
constexpr const char* kFcbga1440 = "Socket 1440 (FCBGA1440)";
constexpr const char* kSocket3647 = "Socket 3647 (SVLCLGA3647)";
constexpr const char* kSocket559 = "Socket 559 (FCBGA559)";

// Family-model sets that share one group of platform-id rows. For example, all four values here
// map platform id 7 to Socket P.
constexpr FamilyModels kCore2Sockets = {{0x690, 0x6D0, 0x6F0, 0x10670}};
constexpr FamilyModels kHaswellSockets = {{0x306C0, 0x306F0, 0x40650, 0x40660, 0x40670, 0x406F0}};
constexpr FamilyModels kSkylakeMobileSockets = {{0x406E0, 0x60660, 0x706D0, 0x706E0, 0x806E0}};
constexpr FamilyModels kSkylakeSockets = {{0x50650, 0x506E0, 0x906E0}};
constexpr FamilyModels kCometLakeSockets = {{0x806C0, 0x806D0, 0xA0650, 0xA0660, 0xA0670}};
constexpr FamilyModels kAlderLakeSockets = {{0x90670, 0x906A0, 0xB0670, 0xB06A0, 0xB06E0, 0xB06F0}};

// Each row pairs an IdentKey condition with a socket text. Within a group, rows with a
// platform-id, server or stepping condition are listed before the row that has only the
// family-model condition. The platform id is a 3-bit field, so every Platforms argument lies in
// 0..7. For example, an MSR 0x17 value of 0x0014000000000000 has 5 in bits 52:50, which gives
// platform id 5.
constexpr TextRow kSockets[] = {
    {{.familyModels = {{0x510}}}, "Socket 5 (320 pin)"},
    {{.familyModels = {{0x520}}}, "Socket 5 (320 pin) / Socket 7 (321 pin)"},
    {{.familyModels = {{0x530}}}, "Socket 3 (237 pin) / Socket 5 (320 pin)"},
    {{.familyModels = {{0x540}}}, "Socket 7 (321 pin)"},
    {{.familyModels = {{0x570, 0x580}}}, "Tape Carrier Package (320 pin)"},
    {{.familyModels = {{0x610}}}, "Socket 8 (387 pin)"},
    {{.familyModels = {{0x630}}}, kSlot1},

    {{.familyModels = {{0x650}}, .stepping = {0, 1}}, kSlot1},
    {{.familyModels = {{0x650}}, .platformIds = Platforms(0)}, kSlot1},
    {{.familyModels = {{0x650}}, .platformIds = Platforms(1)}, kMiniCartridge},
    {{.familyModels = {{0x650}}, .platformIds = Platforms(2)}, kSlot2},
    {{.familyModels = {{0x650}}, .platformIds = Platforms(3)}, "Mobile Module Cartridge 1 (280 pin)"},
    {{.familyModels = {{0x650}}}, ""},

    {{.familyModels = {{0x660}}, .platformIds = Platforms(0, 5)}, kSlot1},
    {{.familyModels = {{0x660}}, .platformIds = Platforms(1)}, kMiniCartridge},
    {{.familyModels = {{0x660}}, .platformIds = Platforms(3)}, "Mobile Module Cartridge 1 (280 pin)"},
    {{.familyModels = {{0x660}}, .platformIds = Platforms(4)}, kSocket370},

    {{.familyModels = {{0x670, 0x680}}, .platformIds = Platforms(0)}, kSlot1},
    {{.familyModels = {{0x670, 0x680}}, .platformIds = Platforms(2)}, kSlot2},
    {{.familyModels = {{0x670, 0x680}}, .platformIds = Platforms(3)}, "Mobile Module Cartridge 2 (400 pin)"},
    {{.familyModels = {{0x670, 0x680}}, .platformIds = Platforms(4)}, kSocket370},
    {{.familyModels = {{0x670, 0x680}}, .platformIds = Platforms(5)}, "Socket 495 (\xEF\xBF\xBDPGA2 495-pin)"},

    {{.familyModels = kCore2Sockets, .platformIds = Platforms(1)}, ""},
    {{.familyModels = kCore2Sockets, .platformIds = Platforms(2, 6)}, "LGA 771 (Socket J)"},
    {{.familyModels = kCore2Sockets, .platformIds = Platforms(3)}, kSocket604},
    {{.familyModels = kCore2Sockets, .platformIds = Platforms(5)}, kSocketM},
    {{.familyModels = kCore2Sockets, .platformIds = Platforms(7)}, kSocketP},
    {{.familyModels = kCore2Sockets}, kLga775},

    {{.familyModels = {{0x6A0}}}, kSlot2},
    {{.familyModels = {{0x6B0}}, .platformIds = Platforms(1, 3, 5, 7)}, "Socket 479 (mFCBGA 479-pin)"},
    {{.familyModels = {{0x6B0}}}, kSocket370},
    {{.familyModels = {{0x6E0}}}, kSocketM},

    {{.familyModels = {{0xF00, 0xF10}}, .isServer = Flag::Set}, "Socket 603 (603-pin)"},
    {{.familyModels = {{0xF00, 0xF10}}, .platformIds = Platforms(0)}, "Socket 423 (423-pin)"},
    {{.familyModels = {{0xF00, 0xF10}}}, kSocket478},
    {{.familyModels = {{0xF20}}, .isServer = Flag::Set}, kSocket604},
    {{.familyModels = {{0xF20}}}, kSocket478},
    {{.familyModels = {{0xF30, 0xF40}}, .platformIds = Platforms(0)}, kSocket604},
    {{.familyModels = {{0xF30, 0xF40}}, .platformIds = Platforms(2, 3)}, kSocket478},
    {{.familyModels = {{0xF30, 0xF40}}, .platformIds = Platforms(4)}, kLga775},
    {{.familyModels = {{0xF60}}, .platformIds = Platforms(0)}, kSocket604},
    {{.familyModels = {{0xF60}}}, kLga775},

    {{.familyModels = {{0x10660}}, .platformIds = Platforms(0)}, kLga775},
    {{.familyModels = {{0x10660}}, .platformIds = Platforms(1, 3)}, kSocketM},
    {{.familyModels = {{0x10660}}, .platformIds = Platforms(7)}, kSocketP},
    {{.familyModels = {{0x106A0}}, .platformIds = Platforms(0, 1)}, kLga1366},
    {{.familyModels = {{0x106C0}}, .stepping = Is(10)}, kSocket559},
    {{.familyModels = {{0x106C0}}, .platformIds = Platforms(2, 3)}, "Socket 437 (FCBGA437)"},
    {{.familyModels = {{0x106C0}}}, "Socket 441 (PBGA441)"},
    {{.familyModels = {{0x106D0}}}, kSocket604},
    {{.familyModels = {{0x106E0, 0x20650}}, .platformIds = Platforms(4)}, "rPGA 988 (Socket G1)"},
    {{.familyModels = {{0x106E0, 0x20650}}}, kLga1156},
    {{.familyModels = {{0x20660}}}, "Socket 676 (FCBGA676)"},
    {{.familyModels = {{0x206A0, 0x306A0}}, .platformIds = Platforms(3)}, kLga1356},
    {{.familyModels = {{0x206A0, 0x306A0}}, .platformIds = Platforms(4)}, "rPGA 988B (Socket G2)"},
    {{.familyModels = {{0x206A0, 0x306A0}}}, "LGA 1155 (Socket H2)"},
    {{.familyModels = {{0x206C0}}}, kLga1366},
    {{.familyModels = {{0x206D0, 0x306E0}}, .platformIds = Platforms(3)}, kLga1356},
    {{.familyModels = {{0x206D0, 0x306E0}}}, kLga2011},
    {{.familyModels = {{0x206E0, 0x206F0}}}, kLga1567},
    {{.familyModels = {{0x30650}}}, "FC-MB4760"},
    {{.familyModels = {{0x30660}}}, kSocket559},
    {{.familyModels = {{0x30670}}, .platformIds = Platforms(0, 2, 3)}, kFcbga1170},
    {{.familyModels = {{0x30670}}}, kUtfcbga1380},

    {{.familyModels = kHaswellSockets, .platformIds = Platforms(0, 2)}, "LGA 2011-V3 (Socket R)"},
    {{.familyModels = kHaswellSockets, .platformIds = Platforms(4)}, "rPGA 947 (Socket G3)"},
    {{.familyModels = kHaswellSockets, .platformIds = Platforms(5)}, "Socket 1364 (FCBGA1364)"},
    {{.familyModels = kHaswellSockets, .platformIds = Platforms(6)}, kBga1168},
    {{.familyModels = kHaswellSockets}, "LGA 1150 (Socket H3)"},

    {{.familyModels = {{0x306D0, 0x50660}}, .platformIds = Platforms(4)}, "Socket 1667 (FCBGA1667)"},
    {{.familyModels = {{0x306D0, 0x50660}}, .platformIds = Platforms(6)}, kBga1168},
    {{.familyModels = {{0x306D0, 0x50660}}}, "Socket 1234 (FCBGA1234)"},
    {{.familyModels = {{0x406C0}}, .platformIds = Platforms(0)}, kFcbga1170},
    {{.familyModels = {{0x406C0}}}, kUtfcbga1380},
    {{.familyModels = {{0x406D0}}}, "Socket 1283 (FCBGA1283)"},

    {{.familyModels = kSkylakeMobileSockets, .platformIds = Platforms(7)}, kFcbga1356},
    {{.familyModels = kSkylakeMobileSockets}, kBga1168},

    {{.familyModels = kSkylakeSockets, .platformIds = Platforms(2)}, "Socket 2066 (FCLGA2066)"},
    {{.familyModels = kSkylakeSockets, .platformIds = Platforms(4)}, "Socket 1515 (FCBGA1515)"},
    {{.familyModels = kSkylakeSockets, .platformIds = Platforms(5)}, kFcbga1440},
    {{.familyModels = kSkylakeSockets, .platformIds = Platforms(6)}, kFcbga1356},
    {{.familyModels = kSkylakeSockets, .platformIds = Platforms(7)}, kSocket3647},
    {{.familyModels = kSkylakeSockets}, "LGA 1151 (Socket H4)"},

    {{.familyModels = {{0x50670}}}, kSocket3647},
    {{.familyModels = {{0x506C0, 0x706A0}}, .platformIds = Platforms(0)}, "Socket 1090 (FCBGA1090)"},
    {{.familyModels = {{0x506C0, 0x706A0}}}, "Socket 1296 (FCBGA1296)"},
    {{.familyModels = {{0x506F0}}}, "Socket 1310 (FCBGA1310)"},
    {{.familyModels = {{0x806A0}}}, "Socket 1016 (FC-CSP1016)"},

    {{.familyModels = kCometLakeSockets, .platformIds = Platforms(5)}, kFcbga1440},
    {{.familyModels = kCometLakeSockets, .platformIds = Platforms(7)}, "Socket 1528 (FCBGA1528)"},
    {{.familyModels = kCometLakeSockets}, "LGA 1200 (Socket H4)"},

    {{.familyModels = {{0x90660}}}, "Socket 1493 (FCBGA1493)"},

    {{.familyModels = kAlderLakeSockets, .platformIds = Platforms(5)}, "Socket 1781 (FCBGA1781)"},
    {{.familyModels = kAlderLakeSockets, .platformIds = Platforms(7)}, "Socket 1744 (FCBGA1744)"},
    {{.familyModels = kAlderLakeSockets}, "LGA 1700 (Socket V)"},

    {{.familyModels = {{0x906C0}}}, "Socket 1338 (FCBGA1338)"},
};

}  // namespace

// Returns a span over the whole static table, so it stays valid for the life of the program. Rows
// come back in the order they are listed above.
std::span<const TextRow> SocketRows() { return kSockets; }

}  // namespace ardentis::intel
