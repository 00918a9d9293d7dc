/*
 * Turns a PCI function's class code, sub-class and programming interface into a fixed name by a
 * first-match linear search through a constant table. Each row fixes the class exactly and either
 * fixes or wildcards the other two fields with kAny. Row order carries the priority: within a
 * class, exact rows stand before a sub-class catch-all, which stands before the class catch-all,
 * so moving a catch-all upward would hide every row beneath it. A matching row with a null name
 * ends the search with "Unknown" rather than letting it reach the class catch-all. Every returned
 * pointer is to static text.
 */
#include "diagnostics/pci_class_names.h"

namespace ardentis {
namespace {

// 0x100 lies just above the byte range 0x00..0xFF that the masked register fields take, so no real
// sub-class or interface can equal it and a row only means "any" through it; the class code is
// never wildcarded.
constexpr uint32_t kAny = 0x100;  // matches every sub-class or programming interface
// Returned in two cases: no row matches, or the first matching row has a null name.
constexpr const char* kUnknownClass = "Unknown";

// One table row; it matches when classCode is equal and each of the other two fields is either
// equal or kAny.
struct ClassNameRow {
    uint32_t classCode;
    uint32_t subClass;       // or kAny
    uint32_t progInterface;  // or kAny
    // A null name stops the walk on this row. For class 0x01, sub-class 0x06, interface 0x05, the
    // three exact 0x06 rows miss, {0x01, 0x06, kAny, nullptr} matches and the result is "Unknown",
    // never "Mass Storage Controller"; sub-class 0x0A has no row of its own and falls through to
    // that catch-all.
    const char* name;        // null: the combination is deliberately unnamed
};

// Walked top to bottom; the first row that matches names the function. Within a class the exact
// rows come first, then a sub-class's catch-all, then the class's catch-all.
constexpr ClassNameRow kClassNames[] = {
    {0x00, 0x01, 0x00, "VGA device"},

    {0x01, 0x00, 0x00, "SCSI controller"},
    {0x01, 0x00, 0x12, "SCSI controller"},
    {0x01, 0x00, 0x11, "SCSI storage device (PQI)"},
    {0x01, 0x00, 0x13, "SCSI storage device and SCSI controller (PQI)"},
    {0x01, 0x00, 0x21, "SCSI storage device (NVME)"},
    {0x01, 0x00, kAny, nullptr},
    {0x01, 0x01, kAny, "IDE controller"},
    {0x01, 0x02, kAny, "Floppy disk controller"},
    {0x01, 0x03, kAny, "IPI controller"},
    {0x01, 0x04, kAny, "RAID controller"},
    {0x01, 0x05, 0x20, "ATA controller with ADMA interface"},
    {0x01, 0x05, 0x30, "ATA controller with ADMA interface"},
    {0x01, 0x05, kAny, "ATA controller"},
    {0x01, 0x06, 0x00, "SATA controller"},
    {0x01, 0x06, 0x01, "SATA controller - AHCI"},
    {0x01, 0x06, 0x02, "Serial Storage Bus Interface"},
    {0x01, 0x06, kAny, nullptr},
    {0x01, 0x07, kAny, "Serial Attached SCSI controller"},
    {0x01, 0x08, 0x00, "Non-volatile memory subsystem"},
    {0x01, 0x08, 0x01, "Non-volatile memory subsystem - NVMHCI interface"},
    {0x01, 0x08, 0x02, "NVM Express (NVMe) I/O controller"},
    {0x01, 0x08, 0x03, "NVM Express (NVMe) administrative controller"},
    {0x01, 0x08, kAny, nullptr},
    {0x01, 0x09, 0x00, "Universal Flash Storage (UFS) controller"},
    {0x01, 0x09, 0x01, "Universal Flash Storage Host Controller Interface (UFSHCI)"},
    {0x01, 0x09, kAny, nullptr},
    {0x01, kAny, kAny, "Mass Storage Controller"},

    {0x02, 0x00, kAny, "Ethernet controller"},
    {0x02, 0x01, kAny, "Token ring"},
    {0x02, 0x02, kAny, "FDDI controller"},
    {0x02, 0x03, kAny, "ATM controller"},
    {0x02, 0x04, kAny, "ISDN controller"},
    {0x02, 0x05, kAny, "WorldFip controller"},
    {0x02, 0x06, kAny, "PICMG 2.14 Multi Computing"},
    {0x02, 0x07, kAny, "InfiniBand* Controller"},
    {0x02, 0x08, kAny, "Host fabric controller"},
    {0x02, kAny, kAny, "Network controller"},

    {0x03, 0x00, 0x00, "VGA display controller"},
    {0x03, 0x00, 0x01, "8514 display controller"},
    {0x03, 0x01, kAny, "XGA display controller"},
    {0x03, 0x02, kAny, "3D display controller"},
    {0x03, kAny, kAny, "Display controller"},

    {0x04, 0x00, kAny, "Video device"},
    {0x04, 0x01, kAny, "Audio device"},
    {0x04, 0x02, kAny, "Telephony device"},
    {0x04, 0x03, kAny, "HD Audio device"},
    {0x04, kAny, kAny, "Multimedia device"},

    {0x05, 0x00, kAny, "RAM controller"},
    {0x05, 0x01, kAny, "Flash memory controller"},
    {0x05, kAny, kAny, "Memory controller"},

    {0x06, 0x00, kAny, "Host to PCI bridge"},
    {0x06, 0x01, kAny, "PCI to ISA bridge"},
    {0x06, 0x02, kAny, "PCI to EISA bridge"},
    {0x06, 0x03, kAny, "PCI to Micro Channel bridge"},
    {0x06, 0x04, kAny, "PCI to PCI bridge"},
    {0x06, 0x05, kAny, "PCI to PCMCIA bridge"},
    {0x06, 0x06, kAny, "PCI to NuBus bridge"},
    {0x06, 0x07, kAny, "PCI to CardBus bridge"},
    {0x06, 0x08, kAny, "PCI to Raceway bridge"},
    {0x06, 0x09, kAny, "PCI to PCI bridge (Host facing)"},
    {0x06, 0x0A, kAny, "PCI to InfiniBand bridge"},
    {0x06, 0x0B, 0x00, "Custom interface"},
    {0x06, 0x0B, 0x01, "ASI-SIG Portal Interface"},
    {0x06, 0x0B, kAny, "PCI to AS bridge"},
    {0x06, kAny, kAny, "Unknown bridge type"},

    {0x07, 0x00, 0x01, "16450 compatible serial controller"},
    {0x07, 0x00, 0x02, "16550 compatible serial controller"},
    {0x07, 0x00, 0x03, "16650 compatible serial controller"},
    {0x07, 0x00, 0x04, "16750 compatible serial controller"},
    {0x07, 0x00, 0x05, "16850 compatible serial controller"},
    {0x07, 0x00, 0x06, "16950 compatible serial controller"},
    {0x07, 0x00, kAny, "Generic XT compatible serial controller"},
    {0x07, 0x01, 0x01, "Bi-directional parallel port"},
    {0x07, 0x01, 0x02, "ECP 1.X parallel port"},
    {0x07, 0x01, 0x03, "IEEE 1284 controller"},
    {0x07, 0x01, 0xEF, "IEEE 1284 target device"},
    {0x07, 0x01, kAny, "Parallel port"},
    {0x07, 0x02, kAny, "Multi port serial controller"},
    {0x07, 0x03, kAny, "Modem controller"},
    {0x07, 0x04, kAny, "GPIB (IEEE 488.1/2) controller"},
    {0x07, 0x05, kAny, "Smart Card controller"},
    {0x07, kAny, kAny, "Simple Communications Controller"},

    {0x08, 0x00, 0x00, "Generic 8259 PIC"},
    {0x08, 0x00, 0x01, "ISA PIC"},
    {0x08, 0x00, 0x02, "EISA PIC"},
    {0x08, 0x00, 0x10, "I/O APIC Interrupt Controller"},
    {0x08, 0x00, 0x20, "I/O APIC Interrupt Controller"},
    {0x08, 0x00, kAny, "Peripheral Controller"},
    {0x08, 0x01, 0x01, "ISA DMA controller"},
    {0x08, 0x01, 0x02, "EISA DMA controller"},
    {0x08, 0x01, kAny, "Generic 8237 DMA controller"},
    {0x08, 0x02, 0x01, "ISA system timer"},
    {0x08, 0x02, 0x02, "EISA system timer"},
    {0x08, 0x02, 0x03, "High Performance Event timer"},
    {0x08, 0x02, kAny, "Generic 8254 timer"},
    {0x08, 0x03, 0x01, "ISA RTC controller"},
    {0x08, 0x03, kAny, "Generic RTC controller"},
    {0x08, 0x04, kAny, "Generic PCI Hot-Plug controller"},
    {0x08, 0x05, kAny, "SD Host controller"},
    {0x08, 0x06, kAny, "IOMMU"},
    {0x08, 0x07, kAny, "Root Complex Event Collector"},
    {0x08, kAny, kAny, "Generic system peripheral"},

    {0x09, 0x00, kAny, "Keyboard controller"},
    {0x09, 0x01, kAny, "Digitizer (pen)"},
    {0x09, 0x02, kAny, "Mouse controller"},
    {0x09, 0x03, kAny, "Scanner controller"},
    {0x09, 0x04, kAny, "Gameport controller"},
    {0x09, kAny, kAny, "Generic input controller"},

    {0x0A, 0x00, kAny, "Generic docking station"},
    {0x0A, kAny, kAny, "Unknown type of docking station"},

    {0x0B, 0x00, kAny, "386 Processor"},
    {0x0B, 0x01, kAny, "486 Processor"},
    {0x0B, 0x02, kAny, "Pentium Processor"},
    {0x0B, 0x10, kAny, "Alpha Processor"},
    {0x0B, 0x20, kAny, "PowerPC Processor"},
    {0x0B, 0x40, kAny, "Co-Processor"},
    {0x0B, kAny, kAny, "Unknown Processor"},

    {0x0C, 0x00, kAny, "Firewire (IEEE 1394) controller"},
    {0x0C, 0x01, kAny, "ACCESS bus controller"},
    {0x0C, 0x02, kAny, "SSA (Serial Storage Architecture) controller"},
    {0x0C, 0x03, 0x20, "USB 2.0 controller"},
    {0x0C, 0x03, 0x30, "USB (xHCI) controller"},
    {0x0C, 0x03, 0xFE, "USB device"},
    {0x0C, 0x03, kAny, "USB controller"},
    {0x0C, 0x04, kAny, "Fibre channelr controller"},
    {0x0C, 0x05, kAny, "SMBus controller"},
    {0x0C, 0x06, kAny, "InfiniBand"},
    {0x0C, 0x07, 0x00, "IPMI SMIC Interface"},
    {0x0C, 0x07, 0x01, "IPMI Kybd Controller Style Interface"},
    {0x0C, 0x07, 0x02, "IPMI Block Transfer Interface"},
    {0x0C, 0x07, kAny, "IPMI Interface"},
    {0x0C, 0x08, kAny, "SERCOS Interface Standard"},
    {0x0C, 0x09, kAny, "CANbus"},
    {0x0C, 0x0A, kAny, "MIPI I3C Host Controller Interface"},
    {0x0C, kAny, kAny, "Serial Bus Controller"},

    {0x0D, 0x00, kAny, "IrDA controller"},
    {0x0D, 0x01, 0x10, "UWB Radio controller"},
    {0x0D, 0x01, kAny, "Consumer IR controller"},
    {0x0D, 0x10, kAny, "RF controller"},
    {0x0D, 0x11, kAny, "Bluetooth device"},
    {0x0D, 0x12, kAny, "Broadband device"},
    {0x0D, 0x20, kAny, "802.11A Ethernet device"},
    {0x0D, 0x21, kAny, "802.11B Ethernet device"},
    {0x0D, 0x40, kAny, "Cellular controller/modem"},
    {0x0D, 0x41, kAny, "Cellular controller/modem plus Ethernet (802.11)"},
    {0x0D, kAny, kAny, "Wireless controller"},

    {0x0E, 0x00, 0x00, "Message FIFO at offset 40h"},
    {0x0E, 0x00, kAny, "Intelligent IO controller adhering to the I2O Architecture spec"},
    {0x0E, kAny, kAny, "Intelligent IO controller"},

    {0x0F, 0x01, kAny, "TV"},
    {0x0F, 0x02, kAny, "Audio"},
    {0x0F, 0x03, kAny, "Voice"},
    {0x0F, 0x04, kAny, "Data"},
    {0x0F, kAny, kAny, "Satellite Communications Controller"},

    {0x10, 0x00, kAny, "Network and computing Encrypt/Decrypt"},
    {0x10, 0x10, kAny, "Entertainment Encrypt/Decrypt"},
    {0x10, kAny, kAny, "Encryption/Decryption Controller"},

    {0x11, 0x00, kAny, "DPIO module"},
    {0x11, 0x01, kAny, "Performance counter"},
    {0x11, 0x10, kAny, "Communications synchronization plus time and frequency test/measurement"},
    {0x11, 0x20, kAny, "Management card"},
    {0x11, kAny, kAny, "Data Acquisition and Signal Processing Controller"},

    {0x12, kAny, kAny, "Processing Accelerator"},
    {0x13, kAny, kAny, "Non-Essential Instrumentation Function"},
};

// kAny in the row accepts any actual value; otherwise only an exact match counts.
bool Matches(uint32_t wanted, uint32_t actual) { return wanted == kAny || wanted == actual; }

}  // namespace

// Walks kClassNames top to bottom and returns at the first hit. For (0x0C, 0x03, 0x30) the exact
// row gives "USB (xHCI) controller" before the 0x03 catch-all is reached; for (0x0C, 0x03, 0x10)
// no exact row fits and "USB controller" is returned.
const char* PciClassName(uint32_t classCode, uint32_t subClassCode, uint32_t progInterface) {
    for (const ClassNameRow& row : kClassNames) {
        // The class is compared without a wildcard, so a class code with no rows, such as 0x14,
        // runs through the whole table.
        if (row.classCode == classCode && Matches(row.subClass, subClassCode) &&
            Matches(row.progInterface, progInterface)) {
            // Null-name rows are turned into kUnknownClass here, so callers never receive a null
            // pointer.
            return row.name != nullptr ? row.name : kUnknownClass;
        }
    }
    // No row matched. For example, class 0x00 has only the (0x01, 0x00) row, so (0x00, 0x00, 0x00)
    // ends here.
    return kUnknownClass;
}

}  // namespace ardentis
