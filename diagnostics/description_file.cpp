#include "diagnostics/description_file.h"

#include <string_view>

#include "diagnostics/description_line.h"

namespace ardentis {
namespace {

// Reads one line into line, without its line end ("\n" or "\r\n"). False at the end of the file.
// tooLong tells that the line with its line end exceeded kMaxDescriptionLineBytes: its bytes
// were consumed and line holds only their beginning.
bool ReadLine(std::FILE* file, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    size_t bytes = 0;
    int c = std::getc(file);
    if (c == EOF) return false;
    for (; c != EOF; c = std::getc(file)) {
        if (++bytes > kMaxDescriptionLineBytes) tooLong = true;
        if (c == '\n') break;
        if (!tooLong) line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// Reads file into vendors, keeping every vendor when only is null and otherwise those whose ID
// it holds.
void ReadVendors(std::FILE* file, CDynamicList<CVendorDescription>& vendors, const std::set<uint32_t>* only) {
    bool inVendor = false;                  // the device lines below belong to a vendor line
    CVendorDescription* vendor = nullptr;   // that vendor, when it is kept
    std::string lastPlainText;
    bool havePlainText = false;
    std::string line;
    std::string joined;
    bool tooLong = false;

    while (ReadLine(file, line, tooLong)) {
        if (tooLong) continue;
        DescriptionLine parsed = ParseDescriptionLine(line);
        switch (parsed.kind) {
        case DescriptionLineKind::Vendor:
            inVendor = true;
            vendor = nullptr;
            if (only == nullptr || only->count(parsed.id) != 0) {
                vendor = new CVendorDescription(parsed.id, parsed.text);
                vendors.Add(vendor, true);
            }
            break;
        case DescriptionLineKind::RejectedVendor:
            // Its device lines must not end up under the vendor before it.
            inVendor = false;
            vendor = nullptr;
            break;
        case DescriptionLineKind::Device: {
            if (!inVendor) break;
            std::string_view text = parsed.text;
            if (parsed.continuation) {
                if (!havePlainText) break;
                joined = lastPlainText;
                joined.append(parsed.text);
                text = joined;
            } else {
                lastPlainText.assign(parsed.text);
                havePlainText = true;
            }
            if (vendor != nullptr) {
                vendor->Devices().Add(new CDeviceDescription(parsed.id, parsed.revision, parsed.subsystem, text),
                                      true);
            }
            break;
        }
        case DescriptionLineKind::Ignored:
        case DescriptionLineKind::RejectedDevice:
            break;
        }
    }
}

bool LoadVendors(const std::string& path, CDynamicList<CVendorDescription>& vendors, const std::set<uint32_t>* only) {
    if (path.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return false;
    ReadVendors(file, vendors, only);
    std::fclose(file);
    return true;
}

}  // namespace

void ReadDescriptions(std::FILE* file, CDynamicList<CVendorDescription>& vendors) {
    ReadVendors(file, vendors, nullptr);
}

void ReadDescriptions(std::FILE* file, CDynamicList<CVendorDescription>& vendors,
                      const std::set<uint32_t>& vendorIds) {
    ReadVendors(file, vendors, &vendorIds);
}

bool LoadDescriptionFile(const std::string& path, CDynamicList<CVendorDescription>& vendors) {
    return LoadVendors(path, vendors, nullptr);
}

bool LoadDescriptionFile(const std::string& path, CDynamicList<CVendorDescription>& vendors,
                         const std::set<uint32_t>& vendorIds) {
    return LoadVendors(path, vendors, &vendorIds);
}

}  // namespace ardentis
