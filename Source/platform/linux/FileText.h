#pragma once
// Whole small files (/proc, /etc) read into memory, and bytes written to a descriptor whole.

#include <cstddef>
#include <span>
#include <string>

namespace tarvex {

// Replaces `out` with the file's bytes; 0 or the errno of the failure. /proc files report a
// size of 0, so the file is read until its end rather than by its size.
int ReadFileText(const std::string& path, std::string& out);

// Writes all of `data`, again after a short write or a signal; 0 or the errno of the failure
// (EIO for a write that took nothing).
int WriteAll(int fd, std::span<const std::byte> data);

}  // namespace tarvex
