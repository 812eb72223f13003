#pragma once
// Numbers as the program writes them: counters in full decimal, byte counts as short sizes.

#include <cstdint>
#include <string>

namespace tarvex {

// Decimal text of an unsigned number: no sign, separator, leading zero or blank. Counters the
// system keeps as 64-bit values are written in full.
std::string NumberText(uint64_t value);

// A byte count as a short size: below 1024 "N bytes", above it at most three significant
// digits, cut (never rounded up), with the first of KB, MB, GB, TB, PB, EB (powers of 1024)
// that keeps the number below 1000: 1340 gives "1.30 KB", 23506 "22.9 KB", 1024000 "0.97 MB".
// The same in every locale: the decimal mark is always ".".
std::string ByteSizeText(uint64_t bytes);

}  // namespace tarvex
