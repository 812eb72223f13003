#pragma once
// The built-in table of 241 two-letter country codes of the Internet's top-level domains.

#include <cstddef>
#include <span>
#include <string_view>

namespace tarvex {

struct CountryEntry {
    const char* code;  // two lower-case letters
    const char* name;  // in English, at most 28 characters
};

inline constexpr std::size_t kCountryCount = 241;

// Ascending code order, every code and name once.
std::span<const CountryEntry, kCountryCount> CountryTable();

// The country of a domain text with its leading "." (".de"), letter case included; nullptr
// when no code matches.
const char* CountryNameOfDomain(std::string_view domain);

}  // namespace tarvex
