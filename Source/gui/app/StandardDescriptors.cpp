#include "gui/app/StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tarvex {

namespace {

// True when `fd` was closed; it then holds /dev/null (unless even that cannot be opened).
bool OpenNullIfClosed(int fd, int flags) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
    // The lowest free number: `fd` itself, as the ones below it are open by now.
    const int null = ::open("/dev/null", flags);
    if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
    }
    return true;
}

}  // namespace

ClosedAtStart GuardStandardDescriptors() {
    ClosedAtStart closed;
    closed.input = OpenNullIfClosed(STDIN_FILENO, O_RDONLY);
    closed.output = OpenNullIfClosed(STDOUT_FILENO, O_WRONLY);
    closed.error = OpenNullIfClosed(STDERR_FILENO, O_WRONLY);
    return closed;
}

}  // namespace tarvex
