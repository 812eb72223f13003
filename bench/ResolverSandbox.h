#pragma once
// A network and mount namespace of our own: loopback up, and the system's resolver
// configured to ask only a name server on 127.0.0.53 that we start (a real DNS server,
// or a socket that never answers), with a one-second timeout. Nothing leaves the namespace,
// so the machine's configured name server is never asked.

#include <sys/types.h>

#include <map>
#include <string>

#include "platform/linux/UniqueFd.h"

namespace tarvex::bench {

inline constexpr const char* kSandboxNameServer = "127.0.0.53";

// Enters the namespaces; must run before the process starts any thread. False (with `why`)
// when they cannot be made, e.g. without CAP_SYS_ADMIN.
bool EnterResolverSandbox(std::string& why);
// Whether EnterResolverSandbox succeeded, and why not.
bool SandboxReady();
const std::string& SandboxProblem();

// A DNS server (dnsmasq) on the name server address, answering reverse lookups from `names`
// (dotted IPv4 or IPv6 text -> name) and nothing else; every query it gets is logged.
class DnsServer {
  public:
    explicit DnsServer(const std::map<std::string, std::string>& names);
    ~DnsServer();
    DnsServer(const DnsServer&) = delete;
    DnsServer& operator=(const DnsServer&) = delete;

    // Empty when the server runs; otherwise what went wrong.
    const std::string& Problem() const { return problem_; }
    // Reverse queries the server received for `dotted` so far.
    int QueriesFor(const std::string& dotted) const;

  private:
    pid_t pid_ = -1;
    std::string directory_;
    std::string log_;
    std::string problem_;
};

// A socket on the name server address that takes every query and never answers.
class SilentNameServer {
  public:
    SilentNameServer();
    bool Ready() const { return fd_.Valid(); }

  private:
    UniqueFd fd_;
};

}  // namespace tarvex::bench
