/*
 * Gives tests an isolated name resolution and the name servers it talks to. EnterResolverSandbox
 * enters a network namespace and a private mount namespace, bind-mounts generated resolv.conf,
 * hosts and nsswitch.conf over /etc, and records success in file-level state read by SandboxReady
 * and SandboxProblem. DnsServer forks and execs dnsmasq on the sandbox address with PTR records
 * built by ReverseName, waits until the UDP table shows port 53 bound, and counts PTR queries in
 * the dnsmasq log. SilentNameServer only binds a UDP socket there.
 */
#include "ResolverSandbox.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "NetworkNamespace.h"
#include "platform/linux/LinuxPlatform.h"

namespace tarvex::bench {

namespace {

// g_problem starts non-empty, so SandboxProblem explains a sandbox that was never entered; both
// values change only on full success.
bool g_ready = false;
std::string g_problem = "the resolver sandbox was not entered";

constexpr auto kServerStartLimit = std::chrono::seconds(15);

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
    // False when the file could not be opened or the text could not be written.
    return static_cast<bool>(out);
}

// Puts `text` over /etc/<name> inside this mount namespace only.
bool Overlay(const std::string& directory, const char* name, const std::string& text,
             std::string& why) {
    const std::string source = directory + "/" + name;
    const std::string target = std::string("/etc/") + name;
    if (!WriteFile(source, text)) {
        why = "cannot write " + source;
        return false;
    }
    // MS_BIND over a single file replaces only that file's view, and only in this mount namespace;
    // the target must already exist.
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        why = SystemError("bind mount over " + target);
        return false;
    }
    // The mount keeps the file; nothing is left behind in /tmp.
    ::unlink(source.c_str());
    return true;
}

bool NameServerListening() {
    LinuxPlatform platform;
    const UdpTable udp = platform.ReadUdpTable();
    const uint32_t address = ::inet_addr(kSandboxNameServer);
    for (const UdpEntry& entry : udp.entries) {
        // Both address and port are compared in network byte order, as inet_addr and htons give
        // them.
        if (entry.localAddr == address && entry.localPort == htons(53)) return true;
    }
    return false;
}

// "5.0.0.127.in-addr.arpa" for "127.0.0.5"; an IPv6 address by its nibbles under ip6.arpa.
std::string ReverseName(const std::string& dotted) {
    unsigned char bytes[16];
    // Text that parses as IPv6 takes this branch; anything else is split at its dots.
    if (::inet_pton(AF_INET6, dotted.c_str(), bytes) == 1) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string name;
        // Bytes go last to first, each byte's low nibble before its high one, so ::1 begins "1.0."
        // and gives 32 nibbles in all.
        for (int i = 15; i >= 0; --i) {
            name += kHex[bytes[i] & 0xF];
            name += '.';
            name += kHex[bytes[i] >> 4];
            name += '.';
        }
        return name + "ip6.arpa";
    }
    std::vector<std::string> parts;
    std::stringstream in(dotted);
    std::string part;
    while (std::getline(in, part, '.')) parts.push_back(part);
    std::string name;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) name += *it + ".";
    return name + "in-addr.arpa";
}

}  // namespace

bool EnterResolverSandbox(std::string& why) {
    if (!EnterOwnNetworkNamespace(why)) return false;
    // A mount namespace of its own keeps the overlays below from reaching the rest of the system.
    if (::unshare(CLONE_NEWNS) != 0) {
        why = SystemError("unshare mount namespace");
        return false;
    }
    // Our bind mounts stay ours.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = SystemError("private mounts");
        return false;
    }
    char pattern[] = "/tmp/tarvex-resolver-XXXXXX";
    if (!::mkdtemp(pattern)) {
        why = SystemError("mkdtemp");
        return false;
    }
    const std::string directory = pattern;
    // timeout:1 attempts:1 makes the resolver give up on a silent server after one try of about a
    // second. The chain stops at the first overlay that fails, and that overlay's reason stays in
    // `why`.
    const bool done = Overlay(directory, "resolv.conf",
                              std::string("nameserver ") + kSandboxNameServer +
                                  "\noptions timeout:1 attempts:1\n",
                              why) &&
                      Overlay(directory, "hosts", "127.0.0.1 localhost\n", why) &&
                      Overlay(directory, "nsswitch.conf", "hosts: files dns\n", why);
    ::rmdir(directory.c_str());
    if (!done) return false;
    g_ready = true;
    g_problem.clear();
    return true;
}

bool SandboxReady() { return g_ready; }
const std::string& SandboxProblem() { return g_problem; }

// On any failure the constructor returns early with problem_ set; the destructor cleans up only
// what was made.
DnsServer::DnsServer(const std::map<std::string, std::string>& names) {
    char pattern[] = "/tmp/tarvex-dns-XXXXXX";
    if (!::mkdtemp(pattern)) {
        problem_ = SystemError("mkdtemp");
        return;
    }
    directory_ = pattern;
    log_ = directory_ + "/queries.log";

    // An empty config file, --no-resolv and --no-hosts leave dnsmasq with only these arguments and
    // no upstream server, and --log-facility sends its query log to log_ for QueriesFor.
    std::vector<std::string> args = {
        "dnsmasq",
        "--keep-in-foreground",
        "--conf-file=/dev/null",
        "--no-resolv",
        "--no-hosts",
        "--bind-interfaces",
        std::string("--listen-address=") + kSandboxNameServer,
        "--port=53",
        "--pid-file=",
        "--user=root",
        // Only what it is given: every other reverse name does not exist.
        "--local=/in-addr.arpa/",
        "--local=/ip6.arpa/",
        "--log-queries",
        "--log-facility=" + log_,
    };
    for (const auto& [address, name] : names) {
        args.push_back("--ptr-record=" + ReverseName(address) + "," + name);
    }
    std::vector<char*> argv;
    // argv points into `args`, which is still alive when the child calls execvp.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The parent's pid is taken before fork so the child can tell whether its parent has already
    // ended.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        problem_ = SystemError("fork");
        return;
    }
    if (pid_ == 0) {
        // The server goes with the test, whatever happens to it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // PR_SET_PDEATHSIG does not fire for a parent that died before the call, so a changed
        // parent id means exit at once.
        if (::getppid() != parent) ::_exit(127);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + kServerStartLimit;
    // Polls every 20 ms for up to kServerStartLimit. A child that exits early, for example with
    // 127 when exec fails, is reaped and pid_ is cleared, so the destructor does not signal it.
    while (!NameServerListening()) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            problem_ = "dnsmasq ended at start (is dnsmasq-base installed?)";
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // On timeout pid_ stays set, so the destructor still ends and reaps the child.
            problem_ = "dnsmasq did not start listening";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

DnsServer::~DnsServer() {
    // The blocking waitpid after SIGTERM makes sure the server has ended before its log and folder
    // are removed.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (!directory_.empty()) {
        ::unlink(log_.c_str());
        ::rmdir(directory_.c_str());
    }
}

int DnsServer::QueriesFor(const std::string& dotted) const {
    std::ifstream in(log_);
    // Counts the log lines that contain the PTR query for the address's reverse name; a missing
    // log gives 0.
    const std::string wanted = "query[PTR] " + ReverseName(dotted) + " ";
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find(wanted) != std::string::npos) ++count;
    }
    return count;
}

SilentNameServer::SilentNameServer() {
    // SOCK_CLOEXEC keeps the socket out of any program this process execs.
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = ::inet_addr(kSandboxNameServer);
    // If socket or bind fails, fd_ stays invalid and Ready() is false; nothing ever receives on a
    // bound socket, so queries wait in its buffer.
    if (fd.Valid() &&
        ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        fd_ = std::move(fd);
    }
}

}  // namespace tarvex::bench
