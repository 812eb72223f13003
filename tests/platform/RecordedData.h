/*
 * Load recorded kernel dumps from the test data folder as text or bytes.
 */
#pragma once
// The recorded kernel data under tests/data.

#include <cstddef>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

namespace tarvex::test {

inline std::string DataPath(const std::string& name) {
    return std::string(TARVEX_TEST_DATA) + "/" + name;
}

// Reads the whole file unchanged; a file that cannot be opened gives an empty string.
inline std::string RecordedText(const std::string& name) {
    std::ifstream file(DataPath(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The span aliases the string's storage, so the string must outlive it.
inline std::span<const std::byte> AsBytes(const std::string& text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

}  // namespace tarvex::test
