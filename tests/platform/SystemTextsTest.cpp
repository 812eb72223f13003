// The system description (os-release and the kernel release) and error texts.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <string>

#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/OsRelease.h"

namespace tarvex::test {
namespace {

// Checks that ParseOsRelease reads os-release text as shell-style assignments and that
// DescribeLinux joins it with a kernel release, preferring PRETTY_NAME, else NAME and VERSION,
// then appending ", Linux <release>". Malformed lines are skipped, so earlier good values survive.
// Then checks LinuxPlatform's live description and its errno texts.
TEST(OsRelease, ParsesShellStyleAssignments) {
    const struct {
        const char* name;
        const char* text;
        const char* description;  // with kernel release "6.1.0-18-amd64"
    } cases[] = {
        {"debian",
         "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
         "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"},
        {"name and version without pretty name", "NAME=Fedora\nVERSION=\"39 (Workstation)\"\n",
         "Fedora 39 (Workstation), Linux 6.1.0-18-amd64"},
        {"name only", "NAME='Arch Linux'\n", "Arch Linux, Linux 6.1.0-18-amd64"},
        {"version only", "VERSION=7\n", "7, Linux 6.1.0-18-amd64"},
        {"escapes in double quotes", "PRETTY_NAME=\"A \\\"B\\\" \\\\ \\$C \\n\"\n",
         "A \"B\" \\ $C \\n, Linux 6.1.0-18-amd64"},
        {"single quotes keep backslashes", "PRETTY_NAME='A\\B'\n", "A\\B, Linux 6.1.0-18-amd64"},
        {"unquoted with escaped blank", "PRETTY_NAME=My\\ OS\n", "My OS, Linux 6.1.0-18-amd64"},
        {"comments, blanks and CRLF", "# PRETTY_NAME=\"No\"\n\n  PRETTY_NAME=\"Yes\"  # c\r\n",
         "Yes, Linux 6.1.0-18-amd64"},
        {"later assignment wins", "PRETTY_NAME=First\nPRETTY_NAME=Second\n",
         "Second, Linux 6.1.0-18-amd64"},
        {"unterminated quote is skipped", "NAME=Good\nPRETTY_NAME=\"Broken\n",
         "Good, Linux 6.1.0-18-amd64"},
        {"dangling backslash is skipped", "NAME=Good\nPRETTY_NAME=Bad\\",
         "Good, Linux 6.1.0-18-amd64"},
        {"unquoted words are skipped", "NAME=Good\nPRETTY_NAME=Two words\n",
         "Good, Linux 6.1.0-18-amd64"},
        {"bad keys are skipped", "NAME=Good\n1PRETTY_NAME=No\nPRETTY NAME=No\n=No\n",
         "Good, Linux 6.1.0-18-amd64"},
        {"empty pretty name falls back", "PRETTY_NAME=\"\"\nNAME=Good\n",
         "Good, Linux 6.1.0-18-amd64"},
        {"empty file", "", "Linux 6.1.0-18-amd64"},
    };
    // A fixed kernel release makes each expected string exact: NAME=Fedora with VERSION "39
    // (Workstation)" gives "Fedora 39 (Workstation), Linux 6.1.0-18-amd64".
    for (const auto& c : cases) {
        EXPECT_EQ(DescribeLinux(ParseOsRelease(c.text), "6.1.0-18-amd64"), c.description) << c.name;
    }
}

TEST(OsRelease, NeverEmptyWithoutAKernelRelease) {
    // With no release, the bare word Linux ends the text, after the name if one is set.
    EXPECT_EQ(DescribeLinux({}, ""), "Linux");
    OsRelease debian;
    debian.prettyName = "Debian";
    EXPECT_EQ(DescribeLinux(debian, ""), "Debian, Linux");
}

TEST(SystemDescription, NamesThisSystemAndItsKernel) {
    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    const std::string text = LinuxPlatform().SystemDescription();
    const std::string kernel = std::string("Linux ") + names.release;
    // Only the suffix is compared, since the distribution part depends on the host's os-release;
    // this assertion keeps substr from throwing.
    ASSERT_GE(text.size(), kernel.size());
    EXPECT_EQ(text.substr(text.size() - kernel.size()), kernel);
}

TEST(ErrorText, TextOfAnErrnoAndNoneForZero) {
    LinuxPlatform platform;
    // Zero means no error, so no text.
    EXPECT_EQ(platform.ErrorText(0), "");
    EXPECT_EQ(platform.ErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(platform.ErrorText(EPERM), "Operation not permitted");
    // 99999 is no errno, yet some text still comes back.
    EXPECT_FALSE(platform.ErrorText(99999).empty());
}

}  // namespace
}  // namespace tarvex::test
