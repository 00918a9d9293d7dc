// Each row: the name, then what CPUID says. Signatures and steppings follow AMD's revision
// guides (K8: 33610, family 10h: 41322, 11h: 41788, 12h: 44739, 14h: 47534, 15h: 48063 and
// its successors, 16h: 51810, 17h/19h: the processor programming references); package types
// are those of the BIOS and kernel developer's guides for the part's socket. A BrandId of 0
// is a part whose BrandId this table does not know: it stands for a record whose BrandId is
// unprogrammed or hidden, so the name comes from the brand string.
#include "real_processors.h"

namespace ident_program {

namespace {

constexpr uint32_t Pkg(uint32_t type) { return type << 28; }

const RealAmdProcessor kProcessors[] = {
    // ---- K5 and K6: no brand id; the model names the core ----
    {"AMD-K5(tm) Processor (SSA/5)", 0x501, "AMD-K5(tm) Processor"},
    {"AMD-K5(tm) Processor (5k86)", 0x524, "AMD-K5(tm) Processor"},
    {"AMD-K6tm w/ multimedia extensions (Little Foot)", 0x570, "AMD-K6tm w/ multimedia extensions"},
    {"AMD-K6(tm) 3D processor (Chomper XT)", 0x58C, "AMD-K6(tm) 3D processor"},
    {"AMD-K6(tm) 3D+ Processor (Sharptooth)", 0x591, "AMD-K6(tm) 3D+ Processor"},
    // ---- K7 ----
    {"AMD Athlon(tm) XP 3000+ (Barton)", 0x6A0, "AMD Athlon(tm) XP 3000+", 1, 1, 512},
    {"AMD Athlon(tm) XP 2400+ (Thoroughbred B)", 0x681, "AMD Athlon(tm) XP 2400+", 1, 1, 256},
    // ---- K8, 130 and 90 nm ----
    // Revisions C and D: the SH die (1 MB) in Socket 940, the DH die as Athlon 64 and Sempron.
    {"AMD Athlon 64 FX-53 (SledgeHammer)", 0xF5A, "AMD Athlon(tm) 64 FX-53 Processor",
     1, 1, 1024, 0, 0, 0, "Socket 940"},
    {"AMD Athlon 64 3000+ (Newcastle)", 0x10FF0, "AMD Athlon(tm) 64 Processor 3000+", 1, 1, 512},
    {"AMD Sempron 2800+ (Paris)", 0xFC0, "AMD Sempron(tm) Processor 2800+", 1, 1, 256},
    {"AMD Athlon 64 3200+ (Venice)", 0x20FF2, "AMD Athlon(tm) 64 Processor 3200+", 1, 1, 512, 0, 0x10A},
    // Dual-core revision E: the JH die (1 MB per core) is Toledo, the BH die (512 KB) Manchester.
    {"AMD Athlon 64 X2 4400+ (Toledo)", 0x20F32, "AMD Athlon(tm) 64 X2 Dual Core Processor 4400+",
     2, 1, 1024, 0, 0, 0, "Socket 939"},
    {"AMD Athlon 64 X2 3800+ (Manchester)", 0x20FB1, "AMD Athlon(tm) 64 X2 Dual Core Processor 3800+", 2, 1, 512},
    {"AMD Sempron 3000+ (Palermo)", 0x20FC2, "AMD Sempron(tm) Processor 3000+", 1, 1, 128},
    // Dual-core Opterons of revision E: 1xx Denmark, 2xx Italy, 8xx Egypt.
    {"AMD Opteron 275 (Italy)", 0x20F12, "Dual Core AMD Opteron(tm) Processor 275", 2, 1, 1024, 0, 0xC1B},
    {"AMD Opteron 875 (Egypt)", 0x20F12, "Dual Core AMD Opteron(tm) Processor 875", 2, 1, 1024},
    {"AMD Opteron 175 (Denmark)", 0x20F32, "Dual Core AMD Opteron(tm) Processor 175", 2, 1, 1024},
    {"AMD Opteron 248 (Troy)", 0x20F51, "AMD Opteron(tm) Processor 248", 1, 1, 1024},
    // ---- K8, revision F (90 nm, DDR2) ----
    {"AMD Athlon 64 X2 6000+ (Windsor)", 0x40F33, "AMD Athlon(tm) 64 X2 Dual Core Processor 6000+", 2, 1, 1024, 0,
     0x99E, 0, "Socket AM2 (940 pin)"},
    {"AMD Athlon 64 3800+ (Orleans)", 0x40FF2, "AMD Athlon(tm) 64 Processor 3800+", 1, 1, 512},
    {"AMD Sempron 3200+ (Manila)", 0x40FF2, "AMD Sempron(tm) Processor 3200+", 1, 1, 128},
    {"AMD Opteron 2218 (Santa Rosa)", 0x40F13, "Dual-Core AMD Opteron(tm) Processor 2218", 2, 1, 1024},
    {"AMD Opteron 1218 (Santa Ana)", 0x40F33, "Dual-Core AMD Opteron(tm) Processor 1218", 2, 1, 1024},
    // Socket S1 (package bits 00): mobile Sempron Keene, Turion 64 X2 Trinidad (512 KB per core).
    {"Mobile AMD Sempron 3600+ (Keene)", 0x40FC2, "Mobile AMD Sempron(tm) Processor 3600+",
     1, 1, 256, 0, 0, 0, "Socket S1g1 (638 pin)"},
    {"AMD Turion 64 X2 Mobile Technology TL-60 (Trinidad)", 0x40F82,
     "AMD Turion(tm) 64 X2 Mobile Technology TL-60", 2, 1, 512},
    // ---- K8, revision G (65 nm) ----
    {"AMD Athlon 64 X2 5000+ (Brisbane)", 0x60FB2, "AMD Athlon(tm) 64 X2 Dual Core Processor 5000+", 2, 1, 512},
    {"AMD Athlon 64 LE-1640 (Lima)", 0x60FF2, "AMD Athlon(tm) 64 Processor LE-1640", 1, 1, 512},
    {"AMD Sempron LE-1250 (Sparta)", 0x60FF2, "AMD Sempron(tm) Processor LE-1250", 1, 1, 512},
    {"AMD Turion 64 X2 Mobile Technology TL-58 (Tyler)", 0x60F82, "AMD Turion(tm) 64 X2 Mobile Technology TL-58", 2,
     1, 512},
    {"Mobile AMD Sempron 4000+ (Sherman)", 0x60FC2, "Mobile AMD Sempron(tm) Processor 4000+", 1, 1, 512},
    // ---- Family 10h ----
    {"AMD Phenom 9850 (Agena)", 0x100F23, "AMD Phenom(tm) 9850 Quad-Core Processor", 4, 1, 512, 2048, Pkg(1) | 0x2100},
    {"AMD Opteron 2356 (Barcelona)", 0x100F23, "Quad-Core AMD Opteron(tm) Processor 2356", 4, 1, 512, 2048, Pkg(0)},
    {"AMD Phenom 8450 (Toliman)", 0x100F23, "AMD Phenom(tm) 8450 Triple-Core Processor", 3, 1, 512, 2048, Pkg(1)},
    {"AMD Athlon 7750 (Kuma)", 0x100F23, "AMD Athlon(tm) 7750 Dual-Core Processor", 2, 1, 512, 2048, Pkg(1)},
    {"AMD Phenom II X2 555 (Callisto)", 0x100F42, "AMD Phenom(tm) II X2 555 Processor", 2, 1, 512, 6144, Pkg(1)},
    {"AMD Phenom II X4 955 (Deneb)", 0x100F42, "AMD Phenom(tm) II X4 955 Processor", 4, 1, 512, 6144, Pkg(1)},
    {"AMD Athlon II X4 620 (Propus)", 0x100F52, "AMD Athlon(tm) II X4 620 Processor", 4, 1, 512, 0, Pkg(1)},
    {"AMD Athlon II X3 440 (Rana)", 0x100F52, "AMD Athlon(tm) II X3 440 Processor", 3, 1, 512, 0, Pkg(1)},
    {"AMD Athlon II X2 250 (Regor)", 0x100F62, "AMD Athlon(tm) II X2 250 Processor", 2, 1, 1024, 0, Pkg(1)},
    // The single-core Sempron 1xx on AM3 is the Regor die with one core: Sargas.
    {"AMD Sempron 140 (Sargas)", 0x100F62, "AMD Sempron(tm) 140 Processor", 1, 1, 1024, 0, Pkg(1)},
    // Mobile model 6: Caspian on S1g3 (DA-C2), Champlain on S1g4 (DA-C3).
    {"AMD Athlon II M300 (Caspian)", 0x100F62, "AMD Athlon(tm) II Dual-Core M300",
     2, 1, 512, 0, Pkg(2), 0, "Socket S1g3 (638 pin)"},
    {"AMD Athlon II P320 (Champlain)", 0x100F63, "AMD Athlon(tm) II P320 Dual-Core Processor", 2, 1, 512, 0,
     Pkg(2), 0, "Socket S1g4 (638 pin)"},
    {"AMD Opteron 2435 (Istanbul)", 0x100F80, "Six-Core AMD Opteron(tm) Processor 2435",
     6, 1, 512, 6144, Pkg(0), 0, "Socket F+ (LGA 1207)"},
    {"AMD Opteron 4180 (Lisbon)", 0x100F81, "AMD Opteron(tm) Processor 4180",
     6, 1, 512, 6144, Pkg(5), 0, "Socket C32 (LGA 1207)"},
    {"AMD Opteron 6174 (Magny-Cours)", 0x100F91, "AMD Opteron(tm) Processor 6174", 12, 1, 512, 12288, Pkg(3)},
    {"AMD Phenom II X6 1090T (Thuban)", 0x100FA0, "AMD Phenom(tm) II X6 1090T Processor", 6, 1, 512, 6144, Pkg(1)},
    // A brand string the firmware never programmed: the die is named all the same.
    {"AMD model unknown (Deneb)", 0x100F42, "AMD Processor model unknown", 4, 1, 512, 6144, Pkg(1)},
    // ---- Families 11h, 12h, 14h ----
    {"AMD Turion X2 Ultra Mobile ZM-80 (Griffin)", 0x200F31, "AMD Turion(tm) X2 Ultra Dual-Core Mobile ZM-80", 2, 1,
     1024, 0, Pkg(2)},
    {"AMD A8-3850 (Llano)", 0x300F10, "AMD A8-3850 APU with Radeon(tm) HD Graphics", 4, 1, 1024, 0, Pkg(2)},
    {"AMD E2-3200 (Llano)", 0x300F10, "AMD E2-3200 APU with Radeon(tm) HD Graphics", 2, 1, 512, 0, Pkg(2)},
    {"AMD Athlon II X4 631 (Llano)", 0x300F10, "AMD Athlon(tm) II X4 631 Quad-Core Processor", 4, 1, 1024, 0, Pkg(2)},
    // Bobcat: the 9 W parts (C-, G-T40/T44/T16) are Ontario, the 18 W ones (E-, G-T48/T52/T56)
    // Zacate, the Z-01 tablet part Desna.
    {"AMD E-350 (Zacate)", 0x500F10, "AMD E-350 Processor", 2, 1, 512, 0, 0x1243},
    {"AMD C-50 (Ontario)", 0x500F10, "AMD C-50 Processor", 2, 1, 512},
    {"AMD E-240 (Zacate)", 0x500F10, "AMD E-240 Processor", 1, 1, 512},
    {"AMD C-60 (Ontario)", 0x500F20, "AMD C-60 APU with Radeon(tm) HD Graphics", 2, 1, 512},
    {"AMD E1-1200 (Zacate)", 0x500F20, "AMD E1-1200 APU with Radeon(tm) HD Graphics", 2, 1, 512},
    {"AMD G-T56N (Zacate)", 0x500F10, "AMD G-T56N Processor", 2, 1, 512},
    {"AMD G-T40N (Ontario)", 0x500F10, "AMD G-T40N Processor", 2, 1, 512},
    {"AMD Z-01 (Desna)", 0x500F10, "AMD Z-01 Processor", 2, 1, 512},
    // ---- Families 15h and 16h ----
    {"AMD FX-8350 (Vishera)", 0x600F20, "AMD FX(tm)-8350 Eight-Core Processor", 8, 1, 1024, 8192, Pkg(1)},
    {"AMD FX-8150 (Zambezi)", 0x600F12, "AMD FX(tm)-8150 Eight-Core Processor", 8, 1, 1024, 8192, Pkg(1)},
    {"AMD A10-5800K (Trinity)", 0x610F01, "AMD A10-5800K APU with Radeon(tm) HD Graphics", 4, 1, 1024, 0, Pkg(2)},
    {"AMD A10-6800K (Richland)", 0x610F31, "AMD A10-6800K APU with Radeon(tm) HD Graphics", 4, 1, 1024, 0, Pkg(2)},
    {"AMD R-464L (Comal)", 0x610F01, "AMD R-464L APU with Radeon(tm) HD Graphics", 4, 1, 1024, 0, Pkg(0)},
    {"AMD A10-7850K (Kaveri)", 0x630F01, "AMD A10-7850K Radeon R7, 12 Compute Cores 4C+8G", 4, 1, 1024, 0, Pkg(1)},
    {"AMD RX-427BB (Bald Eagle)", 0x630F01, "AMD RX-427BB with AMD Radeon(TM) R6 Graphics", 4, 1, 1024, 0, Pkg(0)},
    {"AMD A10-8700P (Carrizo)", 0x660F01, "AMD A10-8700P Radeon R6, 10 Compute Cores 4C+6G", 4, 1, 512, 0, Pkg(0)},
    {"AMD PRO A12-8800B (Carrizo)", 0x660F01, "AMD PRO A12-8800B R7, 12 Compute Cores 4C+8G", 4, 1, 512, 0, Pkg(0)},
    {"AMD Opteron X3421 (Toronto)", 0x660F01, "AMD Opteron(tm) X3421 APU", 4, 1, 512, 0, Pkg(0)},
    {"AMD RX-421BD (Merlin Falcon)", 0x660F01, "AMD RX-421BD Radeon R7, 12 Compute Cores 4C+8G", 4, 1, 512, 0, Pkg(0)},
    {"AMD A12-9800 (Bristol Ridge)", 0x660F51, "AMD A12-9800 RADEON R7, 12 COMPUTE CORES 4C+8G", 4, 1, 512, 0, Pkg(2)},
    {"AMD A9-9420 (Stoney Ridge)", 0x670F00, "AMD A9-9420 RADEON R5, 5 COMPUTE CORES 2C+3G", 2, 1, 1024, 0, Pkg(0)},
    // Jaguar: Kabini, its tablet parts Temash (A4-1200, A6-1450), the Opteron X Kyoto.
    {"AMD Athlon 5350 (Kabini)", 0x700F01, "AMD Athlon(tm) 5350 APU with Radeon(tm) R3", 4, 1, 512, 0, Pkg(1)},
    {"AMD A4-1200 (Temash)", 0x700F01, "AMD A4-1200 APU with Radeon(TM) HD Graphics", 2, 1, 512, 0, Pkg(0)},
    {"AMD GX-420CA SOC (Kabini)", 0x700F01, "AMD GX-420CA SOC with Radeon(tm) HD Graphics", 4, 1, 512, 0, Pkg(0)},
    {"AMD Opteron X2150 (Kyoto)", 0x700F01, "AMD Opteron(tm) X2150 APU", 4, 1, 512, 0, Pkg(0)},
    // Puma: Beema and the Micro parts Mullins on FT3b, Carrizo-L on FP4, the embedded
    // G-Series Steppe Eagle (with graphics) and Crowned Eagle (without).
    {"AMD A6-6310 (Beema)", 0x730F01, "AMD A6-6310 APU with AMD Radeon R4 Graphics",
     4, 1, 512, 0, Pkg(0), 0, "Socket FT3b (BGA 769)"},
    {"AMD A10 Micro-6700T (Mullins)", 0x730F01, "AMD A10 Micro-6700T APU with Radeon(TM) R6", 4, 1, 512, 0,
     Pkg(0)},
    {"AMD A8-7410 (Carrizo-L)", 0x730F01, "AMD A8-7410 APU with AMD Radeon R5 Graphics", 4, 1, 512, 0, Pkg(3)},
    {"AMD GX-412HC SOC (Steppe Eagle)", 0x730F01, "AMD GX-412HC SOC with Radeon(TM) R3E Graphics", 4, 1, 512, 0,
     Pkg(0)},
    {"AMD GX-424CC SOC (Crowned Eagle)", 0x730F01, "AMD GX-424CC SOC", 4, 1, 512, 0, Pkg(0)},
    // ---- Zen ----
    {"AMD Ryzen 7 1800X (Summit Ridge)", 0x800F11, "AMD Ryzen 7 1800X Eight-Core Processor", 8, 2, 512, 16384,
     Pkg(2)},
    {"AMD Ryzen Threadripper 1950X (Whitehaven)", 0x800F11, "AMD Ryzen Threadripper 1950X 16-Core Processor", 16, 2,
     512, 32768, Pkg(7)},
    {"AMD Ryzen 7 2700X (Pinnacle Ridge)", 0x800F82, "AMD Ryzen 7 2700X Eight-Core Processor", 8, 2, 512, 16384,
     Pkg(2)},
    {"AMD Ryzen 5 2400G (Raven Ridge)", 0x810F10, "AMD Ryzen 5 2400G with Radeon Vega Graphics", 4, 2, 512, 4096,
     Pkg(2)},
    {"AMD Ryzen 5 3500U (Picasso)", 0x810F81, "AMD Ryzen 5 3500U with Radeon Vega Mobile Gfx", 4, 2, 512, 4096,
     Pkg(0)},
    {"AMD Ryzen 7 4800U (Renoir)", 0x860F01, "AMD Ryzen 7 4800U with Radeon Graphics", 8, 2, 512, 8192, Pkg(0)},
    {"AMD Ryzen 9 3950X (Matisse)", 0x870F10, "AMD Ryzen 9 3950X 16-Core Processor", 16, 2, 512, 65536, Pkg(2)},
    // The desktop kit: a console's die, family 17h model 47h.
    {"AMD 4700S Desktop Kit (Cardinal)", 0x840F70, "AMD 4700S 8-Core Processor Desktop Kit", 8, 2, 512, 8192, Pkg(2)},
    {"AMD EPYC 7742 (Rome)", 0x830F10, "AMD EPYC 7742 64-Core Processor", 64, 2, 512, 262144, Pkg(4)},
    // Threadripper PRO 3000WX sits in sWRX8, which reports the SP3 package: the brand tells it.
    {"AMD Ryzen Threadripper PRO 3995WX (Castle Peak)", 0x830F10, "AMD Ryzen Threadripper PRO 3995WX 64-Cores", 64, 2,
     512, 262144, Pkg(4), 0, "Socket sWRX8 (LGA 4094)"},
    {"AMD EPYC 7763 (Milan)", 0xA00F11, "AMD EPYC 7763 64-Core Processor", 64, 2, 512, 262144, Pkg(4)},
    {"AMD Ryzen 9 5900X (Vermeer)", 0xA20F10, "AMD Ryzen 9 5900X 12-Core Processor", 12, 2, 512, 65536, Pkg(2)},
    {"AMD Ryzen 7 5800H (Cezanne)", 0xA50F00, "AMD Ryzen 7 5800H with Radeon Graphics", 8, 2, 512, 16384, Pkg(0)},
    // The Zen 3 refreshes: Ryzen 5x25 Barcelo, 7x30 Barcelo-R (Cezanne die), 7x35 Rembrandt-R.
    {"AMD Ryzen 5 5625U (Barcelo)", 0xA50F00, "AMD Ryzen 5 5625U with Radeon Graphics", 6, 2, 512, 16384, Pkg(0)},
    {"AMD Ryzen 5 7530U (Barcelo-R)", 0xA50F00, "AMD Ryzen 5 7530U with Radeon Graphics", 6, 2, 512, 16384, Pkg(0)},
    {"AMD Ryzen 7 6800H (Rembrandt)", 0xA40F41, "AMD Ryzen 7 6800H with Radeon Graphics", 8, 2, 512, 16384, Pkg(0)},
    {"AMD Ryzen 7 7735HS (Rembrandt-R)", 0xA40F41, "AMD Ryzen 7 7735HS with Radeon Graphics", 8, 2, 512, 16384,
     Pkg(0)},
    {"AMD Ryzen 9 7950X (Raphael)", 0xA60F12, "AMD Ryzen 9 7950X 16-Core Processor", 16, 2, 1024, 65536, Pkg(0)},
    // Dragon Range: the Raphael die in the FL1 package.
    {"AMD Ryzen 9 7945HX (Dragon Range)", 0xA60F12, "AMD Ryzen 9 7945HX with Radeon Graphics", 16, 2, 1024, 65536,
     Pkg(1), 0, "Socket FL1 (BGA)"},
    {"AMD Ryzen 7 7840U (Phoenix)", 0xA70F41, "AMD Ryzen 7 7840U w/ Radeon  780M Graphics", 8, 2, 1024, 16384,
     Pkg(1)},
    {"AMD EPYC 8534P (Siena)", 0xAA0F02, "AMD EPYC 8534P 64-Core Processor", 64, 2, 1024, 131072, Pkg(4)},
    {"AMD Ryzen AI 9 HX 370 (Strix Point)", 0xB20F40, "AMD Ryzen AI 9 HX 370 w/ Radeon 890M", 12, 2, 1024, 24576,
     Pkg(1)},
    {"AMD Ryzen 9 9950X (Granite Ridge)", 0xB40F40, "AMD Ryzen 9 9950X 16-Core Processor", 16, 2, 1024, 65536,
     Pkg(0)},
};

}  // namespace

std::span<const RealAmdProcessor> RealAmdProcessors() { return kProcessors; }

}  // namespace ident_program
