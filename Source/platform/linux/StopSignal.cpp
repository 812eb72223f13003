#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/Probes.h"

namespace tarvex {

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
    if (fd_ >= 0) ::close(fd_);
}

void StopSignal::Raise() {
    raised_ = true;
    if (fd_ < 0) return;
    const uint64_t one = 1;
    // Never read back: the descriptor stays readable for every later wait.
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

bool StopSignal::Raised() const { return raised_; }

}  // namespace tarvex
