/*
 * Tests parsing an ssh destination text into user, host and port, the argument vector that runs
 * the agent over ssh, and how the end of that stream is classified and reported. ParseSshTarget
 * returns an optional target and fills a reason text when it refuses. SshArguments puts every ssh
 * option before "--" and the destination. ClassifyStreamEnd maps the exit code, error text and
 * whether data arrived to one StreamFailure, which StreamFailureText turns into a message with the
 * host name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RemoteHost.h"

namespace tarvex {
namespace {

// Without a port the target uses 22. Text() leaves out an empty user and a port of 22. A bracketed
// IPv6 host is stored without brackets, which come back in Text() only with a non-default port, as
// "ops@2001:db8::1" against "ops@[::1]:2200".
TEST(SshTarget, AcceptsUserHostAndPort) {
    struct Case {
        const char* text;
        const char* user;
        const char* host;
        uint16_t port;
        const char* shown;
    };
    for (const Case& c : {
             Case{"admin@web1.example.org", "admin", "web1.example.org", 22,
                  "admin@web1.example.org"},
             Case{"root@127.0.0.1:2222", "root", "127.0.0.1", 2222, "root@127.0.0.1:2222"},
             Case{"db-2", "", "db-2", 22, "db-2"},
             Case{"u_1.x@h:65535", "u_1.x", "h", 65535, "u_1.x@h:65535"},
             Case{"ops@[2001:db8::1]:22", "ops", "2001:db8::1", 22, "ops@2001:db8::1"},
             Case{"ops@[::1]:2200", "ops", "::1", 2200, "ops@[::1]:2200"},
         }) {
        // The reason is printed only when a valid text is refused, to show why.
        std::string why;
        const auto target = ParseSshTarget(c.text, why);
        ASSERT_TRUE(target) << c.text << ": " << why;
        EXPECT_EQ(target->user, c.user);
        EXPECT_EQ(target->host, c.host);
        EXPECT_EQ(target->port, c.port);
        EXPECT_EQ(target->Text(), c.shown);
    }
}

// Every text must be refused with a non-empty reason. The cases cover leading dashes, shell
// characters, spaces, tabs, line breaks, an embedded NUL (the s literal keeps it in the string)
// and empty user, host or port parts. They also cover ports that are 0, above 65535, signed,
// zero-led or followed by more text, a second @ or colon, misplaced dots or hyphens, bad brackets,
// non-ASCII hosts, and slashes, quotes, *, # and ~.
TEST(SshTarget, RefusesWhatSshOrAShellCouldReadAsMore) {
    using namespace std::string_literals;
    for (const std::string& text : std::vector<std::string>{
             "",
             "-oProxyCommand=touch /tmp/x",
             "-oProxyCommand=x",
             "-p22@host",
             "user@-oProxyCommand=x",
             "user@host -oProxyCommand=x",
             "host;rm -rf ~",
             "host;rm",
             "host&&id",
             "host|id",
             "host`id`",
             "$(id)@host",
             "host$IFS",
             "user @host",
             " host",
             "host ",
             "host\n",
             "host\nProxyCommand x",
             "host\r",
             "ho\tst",
             "host\0x"s,
             "@host",
             "user@",
             "user@:22",
             "user@host:",
             "user@host:0",
             "user@host:65536",
             "user@host:22x",
             "user@host:-22",
             "user@host:+22",
             "user@host:022",
             "user@host:22:23",
             "a@b@c",
             "user@host..org",
             "user@.host",
             "user@host-",
             "user@-host",
             ".user@host",
             "user@[::1",
             "user@[::1]x",
             "user@[not-v6]:22",
             "user@хост",
             "user@host/x",
             "user@host'",
             "user@host\"",
             "user@h*",
             "user@h#",
             "user@h~",
         }) {
        std::string why;
        EXPECT_FALSE(ParseSshTarget(text, why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

// The port and fixed -o options come first, then -T and "--", then the destination, and only after
// it the agent command as separate arguments. Index 16 is the value after --interval: a window
// interval of 500 is passed as is, while 10 is sent as 100.
TEST(SshTarget, AgentCommandIsAnArgumentVectorAfterTheDestination) {
    std::string why;
    const auto target = ParseSshTarget("ops@web1:2222", why);
    ASSERT_TRUE(target);
    const std::vector<std::string> args = SshArguments(*target, {500});
    const std::vector<std::string> expected = {"-p",       "2222",
                                               "-o",       "BatchMode=yes",
                                               "-o",       "ConnectTimeout=10",
                                               "-o",       "ServerAliveInterval=5",
                                               "-o",       "ServerAliveCountMax=3",
                                               "-T",       "--",
                                               "ops@web1", "tarvex",
                                               "--agent",  "--interval",
                                               "500",      "--ipv6",
                                               "--process"};
    EXPECT_EQ(args, expected);
    // The interval the agent takes, whatever the window's setting.
    EXPECT_EQ(SshArguments(*target, {10})[16], "100");
}

// Exit 255 means ssh itself failed, unless data had already arrived, which makes it LinkDown. 127
// means the agent is missing, 2 with an unknown-option text means AgentOlder, and 1 means
// AgentFailed. A clean exit 0 after data still counts as LinkDown because the stream ended.
TEST(StreamEnd, OneCauseEach) {
    struct Case {
        int exitCode;
        const char* error;
        bool hadData;
        StreamFailure failure;
    };
    for (const Case& c : {
             Case{255, "ssh: connect to host h port 22: Connection refused", false,
                  StreamFailure::SshFailed},
             Case{255, "Permission denied (publickey).", false, StreamFailure::SshFailed},
             Case{255, "Connection to h closed by remote host.", true, StreamFailure::LinkDown},
             Case{127, "bash: line 1: tarvex: command not found", false,
                  StreamFailure::AgentMissing},
             Case{127, "sh: 1: tarvex: not found", false, StreamFailure::AgentMissing},
             Case{2, "tarvex: Unknown option 'agent'.", false, StreamFailure::AgentOlder},
             Case{1, "tarvex --agent: GetTcpTable(): Permission denied", false,
                  StreamFailure::AgentFailed},
             Case{0, "", true, StreamFailure::LinkDown},
         }) {
        EXPECT_EQ(ClassifyStreamEnd(c.exitCode, c.error, c.hadData), c.failure) << c.error;
    }
}

// A line break in the error text becomes a space in the message, and the message ends by saying
// the list is the last one received. SilenceLimitMs gives at least 15000 ms for a 1000 ms interval
// and five times the interval, 50000 ms, for 10000.
TEST(StreamEnd, MessageNamesTheHostAndKeepsTheList) {
    const std::string text =
        StreamFailureText(StreamFailure::SshFailed, "ops@web1", "Permission denied\n(publickey)");
    EXPECT_EQ(text,
              "ops@web1: ssh не подключился (Permission denied (publickey)); список - последний "
              "полученный");
    EXPECT_EQ(StreamFailureText(StreamFailure::Silent, "h", ""),
              "h: нет данных от агента; список - последний полученный");
    EXPECT_GE(SilenceLimitMs(1000), 15000u);
    EXPECT_EQ(SilenceLimitMs(10000), 50000u);
}

}  // namespace
}  // namespace tarvex
