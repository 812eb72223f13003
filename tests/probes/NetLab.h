#pragma once
// Hosts for the probe tests: network namespaces joined to the test's own namespace by veth
// pairs. A routed host three hops away (two forwarding namespaces between), a host that drops
// echo requests, and a web host whose port 80 runs a hostile server the test picks.

#include <QProcess>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

namespace tarvex::test {

// Moves the process into a network namespace of its own with loopback up. Call first in main,
// before any thread exists, so every thread lives there. Without the rights for it the probe
// tests skip, saying why.
void EnterLabNamespace();
// Empty when the lab can be built here, else why not.
const std::string& LabUnavailableReason();

// The hosts, as seen from the test's namespace.
inline constexpr const char* kRoutedHost = "10.201.3.2";    // three hops
inline constexpr const char* kMuteHost = "10.202.1.2";      // drops echo requests
inline constexpr const char* kWebHost = "10.203.1.2";       // the server's address
inline constexpr const char* kFilteredHost = "10.203.1.3";  // port 80 dropped
inline constexpr const char* kRefusingHost = "10.203.1.4";  // nothing listens

class NetLab {
  public:
    NetLab() = default;
    ~NetLab();
    NetLab(const NetLab&) = delete;
    NetLab& operator=(const NetLab&) = delete;

    // Each returns false on failure; Error() then says which command failed and how.
    bool BuildRoutedHost();
    bool BuildMuteHost();
    bool BuildWebHost();
    // Starts tests/probes/hostile_http.py in `mode` on the web host's port 80 and waits until
    // it listens.
    bool StartServer(const QString& mode);

    const std::string& Error() const { return error_; }

  private:
    bool Run(const QString& program, const QStringList& arguments);
    bool InNamespace(const QString& ns, const QString& program, const QStringList& arguments);
    bool AddNamespace(const QString& role, QString& name);
    // A veth pair from namespace `a` ("" for ours) to `b`, with an address on each side.
    bool Link(const QString& a, const QString& nameA, const QString& addressA, const QString& b,
              const QString& nameB, const QString& addressB, int mtu = 1500);
    bool Nft(const QString& ns, const QStringList& rules);

    std::vector<QString> namespaces_;
    std::vector<QString> ourLinks_;  // veth ends in the test's namespace
    std::vector<std::unique_ptr<QProcess>> servers_;
    std::string error_;
};

}  // namespace tarvex::test
