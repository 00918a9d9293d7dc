/*
 * Splits description text into numbered lines of words, then turns single words into integers,
 * reals, byte strings, number lists, key maps and packed PCI addresses. Tokenize runs first, and
 * the parsers take words from its lines. Every failure is a std::runtime_error quoting the word or
 * line number.
 */
#include "sim/description_words.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace sim {

std::vector<Line> Tokenize(const std::string& text) {
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    Line current;
    bool continued = false;
    while (std::getline(in, raw)) {
        number++;
        // A continued line keeps adding to current, which keeps the number of its first text line.
        if (!continued) current = Line{number, {}};
        std::string word;
        bool inWord = false, quoted = false;
        continued = false;
        for (size_t i = 0; i < raw.size(); i++) {
            char c = raw[i];
            if (quoted) {
                // Inside quotes, blanks, # and backslash are literal; the quote marks themselves
                // are dropped.
                if (c == '"') quoted = false;
                else word += c;
                continue;
            }
            if (c == '"') {
                // Setting inWord lets "" yield an empty word, and a quote inside a word continues
                // it: ab"c d" gives abc d.
                quoted = inWord = true;
            } else if (c == '#') {
                break;
            } else if (c == '\\' && raw.find_first_not_of(" \t\r", i + 1) == std::string::npos) {
                continued = true;
                break;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                if (inWord) current.words.push_back(word);
                word.clear();
                inWord = false;
            } else {
                word += c;
                inWord = true;
            }
        }
        // A quote must close on its own text line, even inside a continued line.
        if (quoted) throw std::runtime_error("line " + std::to_string(number) + ": unterminated quote");
        if (inWord) current.words.push_back(word);
        if (!continued && !current.words.empty()) lines.push_back(current);
    }
    // A continued last line with no text line after it is kept as well.
    if (continued && !current.words.empty()) lines.push_back(current);
    return lines;
}

uint64_t ParseInteger(const std::string& word) {
    if (word.empty()) throw std::runtime_error("a number is missing");
    char* end = nullptr;
    // Base 0 also reads a leading 0 as octal; strtoull would negate a leading minus, so it is
    // refused explicitly.
    uint64_t value = std::strtoull(word.c_str(), &end, 0);
    if (*end != '\0' || word[0] == '-') throw std::runtime_error("'" + word + "' is not a number");
    return value;
}

double ParseReal(const std::string& word) {
    char* end = nullptr;
    double value = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0') throw std::runtime_error("'" + word + "' is not a number");
    return value;
}

uint64_t ParseHexField(const std::string& word) {
    char* end = nullptr;
    uint64_t value = std::strtoull(word.c_str(), &end, 16);
    if (word.empty() || *end != '\0') throw std::runtime_error("'" + word + "' is not hexadecimal");
    return value;
}

std::vector<uint8_t> ParseBytes(const std::vector<std::string>& words, size_t from) {
    std::vector<uint8_t> bytes;
    for (size_t i = from; i < words.size(); i++) {
        std::string w = words[i];
        // 0x is stripped per word before the split into pairs, so "0x4D43" gives 0x4D and 0x43.
        if (w.rfind("0x", 0) == 0) w = w.substr(2);
        if (w.size() % 2 != 0) throw std::runtime_error("'" + words[i] + "' is not a whole number of bytes");
        for (size_t j = 0; j < w.size(); j += 2) bytes.push_back(static_cast<uint8_t>(ParseHexField(w.substr(j, 2))));
    }
    return bytes;
}

std::vector<uint64_t> ParseList(const std::string& word) {
    std::vector<uint64_t> values;
    std::stringstream parts(word);
    std::string part;
    while (std::getline(parts, part, ',')) {
        if (part.empty()) continue;
        size_t dash = part.find('-');
        // Without a dash, substr(0, npos) is the whole part; "12-13" gives 12 and 13, and the
        // empty parts of ",," are skipped.
        uint64_t first = ParseInteger(part.substr(0, dash));
        uint64_t last = dash == std::string::npos ? first : ParseInteger(part.substr(dash + 1));
        // Limits how many values one range can add.
        if (last < first || last - first > 4096) throw std::runtime_error("'" + part + "' is not a range");
        for (uint64_t v = first; v <= last; v++) values.push_back(v);
    }
    return values;
}

std::vector<int> ParseProcessorList(const std::string& word) {
    std::vector<int> cpus;
    for (uint64_t c : ParseList(word)) cpus.push_back(static_cast<int>(c));
    return cpus;
}

std::map<std::string, std::string> ParseKeys(const std::vector<std::string>& words, size_t from) {
    std::map<std::string, std::string> keys;
    for (size_t i = from; i < words.size(); i++) {
        size_t eq = words[i].find('=');
        // A repeated key keeps its last value.
        if (eq == std::string::npos) keys[words[i]] = "";
        else keys[words[i].substr(0, eq)] = words[i].substr(eq + 1);
    }
    return keys;
}

uint32_t ParsePciAddress(const std::string& word) {
    size_t colon = word.find(':'), dot = word.find('.');
    // These are the first colon and the first dot, so the function field takes everything after
    // the first dot.
    if (colon == std::string::npos || dot == std::string::npos || dot < colon)
        throw std::runtime_error("'" + word + "' is not a PCI address BB:DD.F");
    uint64_t bus = ParseHexField(word.substr(0, colon));
    uint64_t device = ParseHexField(word.substr(colon + 1, dot - colon - 1));
    uint64_t function = ParseHexField(word.substr(dot + 1));
    if (bus > 255 || device > 31 || function > 7) throw std::runtime_error("'" + word + "' is out of range");
    // "00:1f.3" gives 0x1f << 3 | 3 = 0xFB.
    return static_cast<uint32_t>((bus << 8) | (device << 3) | function);
}

}  // namespace sim
