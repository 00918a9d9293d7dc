/*
 * Builds a display name from a raw brand string and searches a brand for model numbers.
 * CleanBrandString removes fixed pieces in a set order and then collapses the blanks those
 * removals leave. FindModelNumber first rewrites the brand with LetterBehindNumber, then tries
 * MatchAt at each word start and after each dash. MatchAt matches literal characters and %d digit
 * runs, backtracking over the digits.
 */
#include "engine/intel_brand_text.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace ardentis::intel {

namespace {

constexpr char kGeneration[] = " Gen ";
constexpr size_t kOrdinalLength = 4;  // "12th", "11th"

void EraseFirst(std::string& text, const char* piece) {
    const size_t at = text.find(piece);
    if (at != std::string::npos) {
        text.erase(at, std::strlen(piece));
    }
}

void EraseEvery(std::string& text, const char* piece) {
    const size_t length = std::strlen(piece);
    // Searching resumes at the erase point, which now holds the text that followed the piece.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) {
        text.erase(at, length);
    }
}

// Length of the part of word that pattern matches from its start; 0 when it does not.
size_t MatchAt(const char* word, size_t wordLength, const char* pattern) {
    if (*pattern == '\0') {
        return 0;  // the whole pattern matched; callers add what came before
    }
    if (pattern[0] == '%' && pattern[1] == 'd') {
        size_t digits = 0;
        while (digits < wordLength && std::isdigit(static_cast<unsigned char>(word[digits]))) {
            ++digits;
        }
        const char* rest = pattern + 2;
        if (*rest == '\0') {
            return digits;  // "%d" at the end takes the whole run
        }
        // Longest run of digits first, giving back digits the pattern names after "%d".
        for (size_t take = digits; take >= 1; --take) {
            // Example: for "2%d00" against "2600K", after the "2" matches, %d sees the digits
            // "600" and tries taking 3, then 2, then 1. Only with 1 does "00" match, so the result
            // is 1+1+2 = 4 characters, "2600".
            const size_t tail = MatchAt(word + take, wordLength - take, rest);
            if (tail != 0) {
                return take + tail;
            }
        }
        // Returned when there are no digits, or when no split lets the rest match, so a %d needs
        // at least one digit.
        return 0;
    }
    if (wordLength == 0 || *word != *pattern) {
        return 0;
    }
    // A last literal returns 1 directly, because recursing into the empty pattern would return 0,
    // which callers read as failure.
    if (pattern[1] == '\0') {
        return 1;
    }
    const size_t tail = MatchAt(word + 1, wordLength - 1, pattern + 1);
    return tail == 0 ? 0 : tail + 1;
}

// The words of brand, with a word of one capital letter that comes right before a number
// moved behind that number ("CPU  M 520  @" reads "CPU 520M @").
std::string LetterBehindNumber(const char* brand) {
    std::vector<std::string> words;
    for (const char* p = brand; *p != '\0';) {
        while (*p == ' ') {
            ++p;
        }
        const char* end = p;
        while (*end != '\0' && *end != ' ') {
            ++end;
        }
        if (end != p) {
            words.emplace_back(p, end);
        }
        p = end;
    }
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool letter = word.size() == 1 && std::isupper(static_cast<unsigned char>(word[0]));
        // Words are never empty, so words[i+1][0] exists. The letter is appended to the next word
        // and is not written here.
        if (letter && i + 1 < words.size() && std::isdigit(static_cast<unsigned char>(words[i + 1][0]))) {
            words[i + 1] += word;
            continue;
        }
        if (!text.empty()) {
            text += ' ';
        }
        text += word;
    }
    return text;
}

}  // namespace

std::string CleanBrandString(const std::string& brand, const char* codeName) {
    std::string text = brand;
    const size_t generation = text.find(kGeneration);
    if (generation != std::string::npos) {
        // Example: "12th Gen Intel(R) Core(TM) i7-12700K" finds " Gen " at 4, so start is 0 and
        // the first 9 characters go. A match found before position 4 erases from 0.
        const size_t start = generation >= kOrdinalLength ? generation - kOrdinalLength : 0;
        text.erase(start, generation + std::strlen(kGeneration) - start);
    }
    const size_t dash = text.find('-');
    if (dash != std::string::npos) {
        // Only the first dash becomes a blank, so "i7-2600K" reads "i7 2600K".
        text[dash] = ' ';
    }
    const size_t at = text.find(" @");
    if (at != std::string::npos) {
        // Example: "Intel(R) Core(TM) i7-2600K CPU @ 3.40GHz" ends as "Intel Core i7 2600K" after
        // these steps.
        text.erase(at);
    }
    EraseEvery(text, "(TM)");
    EraseEvery(text, "(R)");
    EraseFirst(text, " CPU");
    EraseFirst(text, " Processor");
    text = CollapseBlanks(text);
    if (codeName != nullptr && codeName[0] != '\0') {
        text += text.empty() ? "(" : " (";
        text += codeName;
        text += ")";
    }
    return text;
}

std::string CollapseBlanks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool blank = false;
    for (const char c : text) {
        if (c == ' ') {
            blank = true;
            continue;
        }
        // A blank is written only before a following character and never first, which drops blanks
        // at both ends.
        if (blank && !out.empty()) {
            out += ' ';
        }
        blank = false;
        out += c;
    }
    return out;
}

bool FindModelNumber(const char* brand, const char* pattern, std::string* out) {
    if (brand == nullptr || pattern == nullptr || pattern[0] == '\0') {
        return false;
    }
    const std::string words = LetterBehindNumber(brand);
    const char* p = words.c_str();
    while (*p != '\0') {
        while (*p == ' ') {
            ++p;
        }
        const char* end = p;
        while (*end != '\0' && *end != ' ') {
            ++end;
        }
        // A model number starts a word or follows a dash in it ("i7-2600K").
        for (const char* start = p; start < end; ++start) {
            // Example: in "i7-2600K" only "i" (the word start) and "2" (after the dash) are tried.
            if (start != p && start[-1] != '-') {
                continue;
            }
            const size_t matched = MatchAt(start, static_cast<size_t>(end - start), pattern);
            if (matched != 0) {
                if (out != nullptr) {
                    out->assign(start, matched);
                }
                return true;
            }
        }
        p = end;
    }
    return false;
}

}  // namespace ardentis::intel
