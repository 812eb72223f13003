// Whole small files (/proc, /etc) read into memory; bytes written to a descriptor whole.
#include "platform/linux/FileText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/UniqueFd.h"

namespace tarvex {

int ReadFileText(const std::string& path, std::string& out) {
    out.clear();
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return errno;
    constexpr std::size_t kChunk = 64 * 1024;
    std::size_t filled = 0;
    while (true) {
        // Makes room for a whole chunk past what is filled: a 100-byte file reads 100, then 0 at
        // its end, and is cut back to 100 below.
        out.resize(filled + kChunk);
        const ssize_t got = ::read(fd.Get(), out.data() + filled, kChunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            // A failed read leaves `out` empty, never partly filled.
            out.clear();
            return error;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    out.resize(filled);
    return 0;
}

int WriteAll(int fd, std::span<const std::byte> data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        // Retrying a write that takes nothing could loop forever.
        if (written == 0) return EIO;
        // A short write of 3 of 10 bytes leaves 7 for the next pass.
        data = data.subspan(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace tarvex
