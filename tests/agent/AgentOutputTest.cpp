// Where the agent's writes go wrong: a metrics file path that another user prepared, standard
// output on a full disk or closed at start. The real agent, run as root as a service would be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "agent/AgentProcess.h"
#include "agent/AgentTestEnvironment.h"
#include "core/Agent.h"
#include "core/AgentFormat.h"

namespace tarvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kLineWait = 20s;
constexpr const char* kPrefix = "tarvex --agent: ";

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A folder of the test's own (root's, 0700) under /tmp, removed afterwards.
class AgentOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OwnNamespace()) GTEST_SKIP() << OwnNamespaceWhy();
        char pattern[] = "/tmp/tarvex-agent-out-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        if (!root_.empty()) fs::remove_all(root_);
    }

    fs::path root_;
};

// `nobody` links the metrics file's name, in a sticky folder open to all (as /tmp), to a file
// only root may read, or to a name where nothing is yet. The agent, run as root, writes
// neither; it says so once, though it tries again at every refresh, and its list goes on.
TEST_F(AgentOutputTest, MetricsFileLinkedByAnotherUserIsNeverWrittenThrough) {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody";
    const uid_t other = nobody->pw_uid;
    const fs::path secret = root_ / "secret";
    std::ofstream(secret) << "root only\n";
    ::chmod(secret.c_str(), 0600);
    const fs::path shared = root_ / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const fs::path link = shared / "tarvex.prom";

    for (const fs::path& target : {secret, root_ / "made-by-link"}) {
        SCOPED_TRACE(target.string());
        fs::remove(link);
        fs::create_symlink(target, link);
        ASSERT_EQ(::lchown(link.c_str(), other, static_cast<gid_t>(-1)), 0);

        AgentProcess agent({"--interval", "100", "--metrics-file", link.string()},
                           {.captureErrors = true, .closeOutput = false, .inChild = {}});
        ASSERT_TRUE(agent.Started());
        // Three refreshes, so three tries at the file.
        for (int i = 0; i < 3; ++i) {
            const std::optional<std::string> line = agent.ReadLine(kLineWait);
            ASSERT_TRUE(line) << "the list stopped at line " << i;
            AgentLineError error;
            EXPECT_TRUE(ParseAgentLine(*line, error)) << error.detail;
        }
        agent.Signal(SIGTERM);
        const std::optional<int> status = agent.WaitExit(5s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        const std::string errors = agent.ErrorText(5s);

        EXPECT_EQ(Contents(secret), "root only\n");
        EXPECT_FALSE(fs::exists(root_ / "made-by-link"));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), target);
        EXPECT_EQ(Count(errors, kPrefix), 1u) << errors;
        EXPECT_NE(errors.find(link.string()), std::string::npos) << errors;
        EXPECT_NE(errors.find(agent_text::kFileIsLink), std::string::npos) << errors;
        // Nothing left beside it either.
        EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
    }
}

// In the child, before the agent starts: a mount namespace of its own with a 64 KiB tmpfs on
// `folder`, filled but for one page, and standard output on a file there.
bool OutputOnAlmostFullDisk(const char* folder, const char* file, const char* filler,
                            const char* spare) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (::mount("tmpfs", folder, "tmpfs", 0, "size=64k") != 0) return false;
    static char page[4096];
    const int spareFd = ::open(spare, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (spareFd < 0 || ::write(spareFd, page, sizeof page) != sizeof page) return false;
    ::close(spareFd);
    const int fill = ::open(filler, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fill < 0) return false;
    while (::write(fill, page, sizeof page) > 0) {
    }
    ::close(fill);
    ::unlink(spare);
    const int out = ::open(file, O_WRONLY | O_CREAT | O_EXCL, 0644);
    return out >= 0 && ::dup2(out, STDOUT_FILENO) == STDOUT_FILENO;
}

// A disk that fills while the agent writes, and a standard output closed at start (its stop
// signals' descriptor then took number 1, and it waited forever): each ends the agent with 1
// and a message, in a bounded time.
TEST_F(AgentOutputTest, OutputThatCannotBeWrittenEndsWithOneAndSaysWhy) {
    const std::string folder = (root_ / "disk").string();
    fs::create_directory(folder);
    const std::string file = folder + "/out", filler = folder + "/fill", spare = folder + "/spare";
    const std::string noSpace = std::string(agent_text::kOutputFailed) + std::strerror(ENOSPC);
    const struct {
        const char* name;
        AgentStart start;
        std::string said;  // empty: standard error is closed too
    } cases[] = {
        {"a full disk",
         {.captureErrors = true,
          .closeOutput = false,
          .inChild =
              [&] {
                  return OutputOnAlmostFullDisk(folder.c_str(), file.c_str(), filler.c_str(),
                                                spare.c_str());
              }},
         noSpace},
        {"standard output closed",
         {.captureErrors = true, .closeOutput = true, .inChild = {}},
         agent_text::kOutputClosed},
        {"standard input, output and error closed",
         {.captureErrors = false,
          .closeOutput = true,
          .inChild =
              [] {
                  ::close(STDIN_FILENO);
                  ::close(STDERR_FILENO);
                  return true;
              }},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AgentProcess agent({"--interval", "100"}, c.start);
        ASSERT_TRUE(agent.Started());
        const std::optional<int> status = agent.WaitExit(kLineWait);
        ASSERT_TRUE(status) << "still running " << kLineWait.count() << " s later";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        ASSERT_NE(WEXITSTATUS(*status), 126) << "the test could not prepare the child";
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        if (c.said.empty()) continue;
        const std::string errors = agent.ErrorText(5s);
        EXPECT_EQ(errors, kPrefix + c.said + "\n");
    }
}

}  // namespace
}  // namespace tarvex::test
