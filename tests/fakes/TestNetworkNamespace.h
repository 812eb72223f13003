#pragma once
// A network namespace of the test's own, with loopback up, for tests against the real kernel:
// interfaces made there and traffic sent there touch nothing of the machine's.

#include <cstdint>
#include <string>

#include "platform/linux/UniqueFd.h"

namespace tarvex::test {

class TestNetworkNamespace {
  public:
    // Moves the calling thread (and the commands it runs) into a fresh namespace. Check
    // Entered(); `Why()` says what kept it from being made.
    TestNetworkNamespace();
    // Back to the namespace the thread was in; the fresh one goes with its interfaces.
    ~TestNetworkNamespace();
    TestNetworkNamespace(const TestNetworkNamespace&) = delete;
    TestNetworkNamespace& operator=(const TestNetworkNamespace&) = delete;

    bool Entered() const { return entered_; }
    const std::string& Why() const { return why_; }

    // Runs `ip <arguments>` in the namespace; true when it succeeded.
    static bool Ip(const std::string& arguments);

    // Sends `count` UDP datagrams of `size` bytes from `from` to `to` (dotted, port 9);
    // the number sent.
    static int SendDatagrams(const char* from, const char* to, int count, std::size_t size);

  private:
    UniqueFd previous_;
    bool entered_ = false;
    std::string why_;
};

}  // namespace tarvex::test
