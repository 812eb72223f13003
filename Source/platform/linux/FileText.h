#pragma once
// Whole small files (/proc, /etc) read into memory.

#include <string>

namespace tarvex {

// Replaces `out` with the file's bytes; 0 or the errno of the failure. /proc files report a
// size of 0, so the file is read until its end rather than by its size.
int ReadFileText(const std::string& path, std::string& out);

}  // namespace tarvex
