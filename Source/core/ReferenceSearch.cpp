/*
 * Finds the table index to show in the service and country browsers as the user types, and formats
 * the browsers' count and position texts. Name and code searches share FirstBeginningWith. It cuts
 * the typed text to its first 255 characters and compares each entry's field against it as a
 * prefix, folding only ASCII letters; the first match in table order wins. The port search instead
 * reads a number from the cut text and looks for an exact port.
 */
#include "core/ReferenceSearch.h"

#include <cstdio>

#include "core/CountryTable.h"
#include "core/FilterRules.h"
#include "core/ServiceTable.h"
#include "core/Utf8.h"

namespace tarvex {

namespace {

// Only the first 255 characters of a field are read.
constexpr std::size_t kSearchTextMax = 255;

// Only A to Z fold; bytes of Cyrillic letters compare as they are, so those keep their case.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares over the typed text's length, letter case aside: the item must begin with it.
bool BeginsWithFolded(std::string_view item, std::string_view typed) {
    if (item.size() < typed.size()) return false;
    // An empty typed text skips the loop and matches, so it finds entry 0 of a non-empty table.
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (FoldAscii(item[i]) != FoldAscii(typed[i])) return false;
    }
    return true;
}

std::string_view SearchText(std::string_view typed) {
    return Utf8FirstCharacters(typed, kSearchTextMax);
}

template <class Table, class Field>
std::optional<std::size_t> FirstBeginningWith(const Table& table, std::string_view typed,
                                              Field field) {
    const std::string_view text = SearchText(typed);
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (BeginsWithFolded(field(table[i]), text)) return i;
    }
    return std::nullopt;
}

// Both counts arrive cast to int; a text longer than 95 bytes is cut by snprintf.
std::string Formatted(const char* format, int first, int second = 0) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, first, second);
    return buffer;
}

}  // namespace

std::string BrowserCountText(std::size_t entries) {
    return Formatted("База содержит     %d входов ", static_cast<int>(entries));
}

std::string BrowserPositionText(std::size_t index, std::size_t entries) {
    // Shown one-based: index 0 of 12 entries reads as entry 1 of 12.
    return Formatted("Показ входа      %d от %d", static_cast<int>(index + 1),
                     static_cast<int>(entries));
}

std::optional<std::size_t> FindServiceByName(std::string_view typed) {
    return FirstBeginningWith(ServiceTable(), typed,
                              [](const ServiceEntry& e) { return std::string_view(e.name); });
}

std::optional<std::size_t> FindServiceByPort(std::string_view typed) {
    const int32_t port = StrToInt(SearchText(typed));
    const auto table = ServiceTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].port == port) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> FindCountryByName(std::string_view typed) {
    return FirstBeginningWith(CountryTable(), typed,
                              [](const CountryEntry& e) { return std::string_view(e.name); });
}

std::optional<std::size_t> FindCountryByCode(std::string_view typed) {
    return FirstBeginningWith(CountryTable(), typed,
                              [](const CountryEntry& e) { return std::string_view(e.code); });
}

}  // namespace tarvex
