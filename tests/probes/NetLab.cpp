/*
 * Builds the probe tests' network by running ip, nft, sh and python3 as child processes, after
 * EnterLabNamespace has moved the test process into a fresh network namespace. Each NetLab builder
 * chains its steps with &&, so the first failing command stops the build with Run's text left in
 * error_. Namespace names carry the test's pid, and namespaces and our-side veth ends are recorded
 * as they are made so the destructor can remove them after killing any server StartServer left
 * running.
 */
#include "NetLab.h"

#include <sched.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

namespace tarvex::test {

namespace {

// Limits in milliseconds for any one command and for the server's first line.
constexpr int kCommandWaitMs = 20000;
constexpr int kServerReadyWaitMs = 20000;

// A function-local static, so the text exists even if EnterLabNamespace never ran; empty means the
// lab can be built.
std::string& UnavailableReason() {
    static std::string reason = "the lab namespace was never entered";
    return reason;
}

// pid 1234 gives "tvx9-1234-", so role "web" becomes "tvx9-1234-web", the name StartServer
// rebuilds.
QString Prefix() { return QStringLiteral("tvx9-%1-").arg(::getpid()); }

}  // namespace

void EnterLabNamespace() {
    // Checked first for a clear reason; unshare is still checked, since root may lack the
    // capabilities.
    if (::geteuid() != 0) {
        UnavailableReason() =
            "needs root (CAP_SYS_ADMIN, CAP_NET_ADMIN) to make network namespaces";
        return;
    }
    // unshare moves only the calling thread, and threads started later inherit its namespace,
    // hence the call before any thread exists.
    if (::unshare(CLONE_NEWNET) != 0) {
        UnavailableReason() = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
        return;
    }
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"),
                                    QStringLiteral("lo"), QStringLiteral("up")});
    if (!ip.waitForFinished(kCommandWaitMs) || ip.exitCode() != 0) {
        UnavailableReason() = "ip link set lo up failed (is iproute2 installed?)";
        return;
    }
    UnavailableReason().clear();
}

const std::string& LabUnavailableReason() { return UnavailableReason(); }

NetLab::~NetLab() {
    // Servers live in the web namespace through ip netns exec; they are reaped first, since a
    // namespace with a process in it outlives netns del.
    for (auto& server : servers_) {
        server->kill();
        server->waitForFinished(kCommandWaitMs);
    }
    // A namespace goes in the background; its links must be gone before the next lab.
    for (const QString& link : ourLinks_) {
        // Exit codes are ignored here; deleting one veth end removes its peer too.
        QProcess::execute(QStringLiteral("ip"),
                          {QStringLiteral("link"), QStringLiteral("del"), link});
    }
    for (const QString& ns : namespaces_) {
        QProcess::execute(QStringLiteral("ip"),
                          {QStringLiteral("netns"), QStringLiteral("del"), ns});
    }
}

bool NetLab::Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    // Merged so the error text carries whatever the command printed on either stream.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(kCommandWaitMs);
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        return true;
    }
    // E.g. "ip netns add tvx9-1234-r1: <output>", or "could not start" when the program is
    // missing; a timeout yields the output so far.
    error_ = (program + ' ' + arguments.join(' ')).toStdString() + ": " +
             (process.error() == QProcess::FailedToStart
                  ? std::string("could not start")
                  : QString::fromLocal8Bit(process.readAll()).trimmed().toStdString());
    return false;
}

bool NetLab::InNamespace(const QString& ns, const QString& program, const QStringList& arguments) {
    // An empty name means the test's own namespace; otherwise the command runs as ip netns exec
    // <ns> <program> <args>.
    if (ns.isEmpty()) return Run(program, arguments);
    return Run(
        QStringLiteral("ip"),
        QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns, program} + arguments);
}

bool NetLab::AddNamespace(const QString& role, QString& name) {
    name = Prefix() + role;
    if (!Run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("add"), name})) {
        return false;
    }
    // Recorded once the add succeeded but before loopback is raised, so a failed loopback step
    // still leaves the namespace for the destructor.
    namespaces_.push_back(name);
    return InNamespace(name, QStringLiteral("ip"),
                       {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                        QStringLiteral("up")});
}

bool NetLab::Link(const QString& a, const QString& nameA, const QString& addressA, const QString& b,
                  const QString& nameB, const QString& addressB, int mtu) {
    const QString mtuText = QString::number(mtu);
    // Only our-side ends are recorded; ends inside a named namespace go with it.
    if (a.isEmpty()) ourLinks_.push_back(nameA);
    // The peer is created straight into namespace b with the same MTU, then side a and then side b
    // get an address and are brought up.
    return InNamespace(a, QStringLiteral("ip"),
                       {QStringLiteral("link"), QStringLiteral("add"), nameA, QStringLiteral("mtu"),
                        mtuText, QStringLiteral("type"), QStringLiteral("veth"),
                        QStringLiteral("peer"), QStringLiteral("name"), nameB,
                        QStringLiteral("mtu"), mtuText, QStringLiteral("netns"), b}) &&
           InNamespace(a, QStringLiteral("ip"),
                       {QStringLiteral("addr"), QStringLiteral("add"), addressA,
                        QStringLiteral("dev"), nameA}) &&
           InNamespace(
               a, QStringLiteral("ip"),
               {QStringLiteral("link"), QStringLiteral("set"), nameA, QStringLiteral("up")}) &&
           InNamespace(b, QStringLiteral("ip"),
                       {QStringLiteral("addr"), QStringLiteral("add"), addressB,
                        QStringLiteral("dev"), nameB}) &&
           InNamespace(
               b, QStringLiteral("ip"),
               {QStringLiteral("link"), QStringLiteral("set"), nameB, QStringLiteral("up")});
}

bool NetLab::Nft(const QString& ns, const QStringList& rules) {
    for (const QString& rule : rules) {
        // Each rule is one argument; a failure stops the loop and leaves earlier rules in place.
        if (!InNamespace(ns, QStringLiteral("nft"), {rule})) return false;
    }
    return true;
}

// ours 10.201.1.1 - r1 - 10.201.2.0/24 - r2 - far 10.201.3.2: the echo crosses two routers.
bool NetLab::BuildRoutedHost() {
    QString r1, r2, far;
    const QString ip = QStringLiteral("ip");
    const auto route = [&](const QString& ns, const QString& to, const QString& via) {
        return InNamespace(
            ns, ip,
            {QStringLiteral("route"), QStringLiteral("add"), to, QStringLiteral("via"), via});
    };
    // Run inside the namespace, so the write sets forwarding for that namespace only.
    const auto forward = [&](const QString& ns) {
        return InNamespace(
            ns, QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("echo 1 > /proc/sys/net/ipv4/ip_forward")});
    };
    return AddNamespace(QStringLiteral("r1"), r1) && AddNamespace(QStringLiteral("r2"), r2) &&
           AddNamespace(QStringLiteral("far"), far) &&
           Link({}, QStringLiteral("to-r1"), QStringLiteral("10.201.1.1/24"), r1,
                QStringLiteral("r1-in"), QStringLiteral("10.201.1.2/24")) &&
           Link(r1, QStringLiteral("r1-out"), QStringLiteral("10.201.2.1/24"), r2,
                QStringLiteral("r2-in"), QStringLiteral("10.201.2.2/24")) &&
           Link(r2, QStringLiteral("r2-out"), QStringLiteral("10.201.3.1/24"), far,
                QStringLiteral("far-in"), QStringLiteral("10.201.3.2/24")) &&
           forward(r1) && forward(r2) &&
           route({}, QStringLiteral("10.201.3.0/24"), QStringLiteral("10.201.1.2")) &&
           route(r1, QStringLiteral("10.201.3.0/24"), QStringLiteral("10.201.2.2")) &&
           route(r2, QStringLiteral("10.201.1.0/24"), QStringLiteral("10.201.2.1")) &&
           route(far, QStringLiteral("default"), QStringLiteral("10.201.3.1"));
}

bool NetLab::BuildMuteHost() {
    QString mute;
    // The link works, but the input hook drops every ICMP echo request, so pings get no answer at
    // all.
    return AddNamespace(QStringLiteral("mute"), mute) &&
           Link({}, QStringLiteral("to-mute"), QStringLiteral("10.202.1.1/24"), mute,
                QStringLiteral("mute-in"), QStringLiteral("10.202.1.2/24")) &&
           Nft(mute, {QStringLiteral("add table ip lab"),
                      QStringLiteral("add chain ip lab in { type filter hook input priority 0; }"),
                      QStringLiteral("add rule ip lab in icmp type echo-request drop")});
}

// One large MTU: a reply the server writes at once arrives as one segment, so the one receive
// sees all of it that fits.
bool NetLab::BuildWebHost() {
    QString web;
    constexpr int kLargeMtu = 65535;
    // web-in holds three addresses: .2 for the server, .3 where nft drops TCP to port 80, and .4,
    // which the header lists as where nothing listens.
    return AddNamespace(QStringLiteral("web"), web) &&
           Link({}, QStringLiteral("to-web"), QStringLiteral("10.203.1.1/24"), web,
                QStringLiteral("web-in"), QStringLiteral("10.203.1.2/24"), kLargeMtu) &&
           InNamespace(
               web, QStringLiteral("ip"),
               {QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.203.1.3/24"),
                QStringLiteral("dev"), QStringLiteral("web-in")}) &&
           InNamespace(
               web, QStringLiteral("ip"),
               {QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.203.1.4/24"),
                QStringLiteral("dev"), QStringLiteral("web-in")}) &&
           Nft(web, {QStringLiteral("add table ip lab"),
                     QStringLiteral("add chain ip lab in { type filter hook input priority 0; }"),
                     QStringLiteral("add rule ip lab in ip daddr 10.203.1.3 tcp dport 80 drop")});
}

bool NetLab::StartServer(const QString& mode) {
    auto server = std::make_unique<QProcess>();
    // stderr goes to the test's own output; stdout stays readable for the ready line.
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server->start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"),
                                         Prefix() + "web", QStringLiteral("/usr/bin/python3"),
                                         QStringLiteral(TARVEX_PROBE_DATA "/hostile_http.py"),
                                         QString::fromUtf8(kWebHost), mode});
    if (!server->waitForStarted(kCommandWaitMs)) {
        error_ = "the hostile server did not start";
        return false;
    }
    // Any full line counts as ready, its text unread; the loop waits again while only part of a
    // line has come.
    while (!server->canReadLine()) {
        if (!server->waitForReadyRead(kServerReadyWaitMs)) {
            error_ = "the hostile server (" + mode.toStdString() + ") never said it listens";
            server->kill();
            server->waitForFinished(kCommandWaitMs);
            return false;
        }
    }
    // Kept so the destructor kills it; this needs BuildWebHost to have made the web namespace
    // first.
    servers_.push_back(std::move(server));
    return true;
}

}  // namespace tarvex::test
