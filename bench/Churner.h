#pragma once
// A child process that keeps the TCP table moving: it opens loopback connections one at a
// time up to a few, then resets them one at a time, a few steps a second, so nearly every
// refresh sees a table of another size and rebuilds the list.

#include <sys/types.h>

#include <chrono>

#include "platform/linux/UniqueFd.h"

namespace tarvex::bench {

class Churner {
  public:
    // Throws std::runtime_error when the child cannot be started.
    explicit Churner(std::chrono::milliseconds step = std::chrono::milliseconds(150), int most = 8);
    ~Churner();  // the child ends with the release pipe (or with this process)
    Churner(const Churner&) = delete;
    Churner& operator=(const Churner&) = delete;

  private:
    pid_t pid_ = -1;
    UniqueFd release_;
};

}  // namespace tarvex::bench
