#pragma once
// UTF-8 text to single-byte code page 1251, the encoding of the snapshot file.

#include <string>
#include <string_view>

namespace tarvex {

// Each character that code page 1251 holds becomes its byte; every other character, and each
// byte of a malformed UTF-8 sequence, becomes "?".
std::string ToCodePage1251(std::string_view utf8);

}  // namespace tarvex
