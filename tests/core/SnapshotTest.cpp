// The snapshot: file layout byte for byte in code page 1251, the export's flow and its failures.
#include <algorithm>
#include <cerrno>

#include "MonitorFixture.h"
#include "core/CodePage1251.h"
#include "core/Snapshot.h"

namespace tarvex::test {
namespace {

// The header of a snapshot at /tmp/снимок.txt, stamped 14:05:09 Mar 05 24, in code page 1251.
const std::string kHeader1251 =
    "/tmp/\xF1\xED\xE8\xEC\xEE\xEA.txt\n"
    "\xD8\xF2\xE0\xEC\xEF\xC2\xF0\xE5\xEC: 14:05:09 Mar 05 24\n"
    "\xCF\xF0\xEE\xE8\xE7\xE2\xE5\xE4\xE5\xED  : Tarvex 1.6\n"
    "\n";

class SnapshotTest : public MonitorFixture {
  protected:
    SnapshotTest() {
        settings.showUdp = 1;
        view.snapshotPath = "/tmp/снимок.txt";
    }

    const std::string& Written() { return platform.files["/tmp/снимок.txt"]; }
};

TEST_F(SnapshotTest, EmptyListWritesTheFourHeaderLinesAndCountsNoEntries) {
    monitor.RebuildConnectionList();
    ASSERT_TRUE(view.rows.empty());
    EXPECT_TRUE(monitor.SaveSnapshot());
    EXPECT_EQ(Written(), kHeader1251);
    EXPECT_EQ(view.status[1], "Wrote 0 entries to /tmp/снимок.txt");
    EXPECT_EQ(view.statusIcon, StatusIconResult);
}

TEST_F(SnapshotTest, OneTcpAndOneUdpRowByteForByte) {
    platform.tcp.entries = {Tcp(5, "10.0.0.2", 40000, "10.0.0.9", 443)};
    platform.udp.entries = {Udp("0.0.0.0", 53)};
    monitor.RebuildConnectionList();
    ASSERT_TRUE(monitor.SaveSnapshot());
    // The list shows the UDP row first. The UDP block has three lines and an empty one, the TCP
    // block four and an empty one;
    // single line feeds, no byte-order mark, nothing after the last block.
    EXPECT_EQ(Written(), kHeader1251 +
                             "\xD3\xE4\xE0\xEB\xE5\xED-\xE9 \xE0\xE4\xF0\xE5\xF1 : *:*\n"
                             "\xCB\xEE\xEA\xE0\xEB \xE0\xE4\xF0\xE5\xF1    : *:dns\n"
                             "\xCF\xF0\xEE\xF2\xEE\xEA\xEE\xEB       : UDP\n"
                             "\n"
                             "\xD3\xE4\xE0\xEB\xE5\xED-\xE9 \xE0\xE4\xF0\xE5\xF1 : 10.0.0.9:https\n"
                             "\xCB\xEE\xEA\xE0\xEB \xE0\xE4\xF0\xE5\xF1    : 10.0.0.2:40000\n"
                             "\xCF\xF0\xEE\xF2\xEE\xEA\xEE\xEB       : TCP\n"
                             "Status         : Established\n"
                             "\n");

    EXPECT_EQ(view.status[1], "Wrote 2 entries to /tmp/снимок.txt");
}

TEST_F(SnapshotTest, CancelledDialogWritesNothingAndStartsTheTimerAgain) {
    monitor.InitTimers();
    view.snapshotPath.reset();
    EXPECT_FALSE(monitor.SaveSnapshot());
    EXPECT_TRUE(platform.files.empty());
    EXPECT_EQ(view.status[1], "Сохранение прервано ");
    EXPECT_EQ(view.statusIcon, StatusIconError);
    EXPECT_EQ(view.timerRunningDuringDialog, std::vector<bool>{false});
    EXPECT_TRUE(view.timerRunning);
}

TEST_F(SnapshotTest, FailedWriteShowsTheSystemTextAndNoCount) {
    monitor.InitTimers();
    platform.replaceFileError = ENOSPC;
    EXPECT_TRUE(monitor.SaveSnapshot());
    EXPECT_EQ(view.status[1], "Снимок не записан в /tmp/снимок.txt: " + platform.ErrorText(ENOSPC));
    EXPECT_EQ(view.statusIcon, StatusIconError);
    for (const std::string& text : view.statusLog) EXPECT_EQ(text.find("Wrote"), std::string::npos);
    EXPECT_TRUE(view.timerRunning);
}

// The rows written are the rows shown when the dialog closed; the timer is stopped meanwhile,
// so connections that come and go reach the file only through a rebuild.
TEST_F(SnapshotTest, ListStaysAsShownWhileTheDialogIsUp) {
    monitor.InitTimers();
    platform.tcp.entries = Established(2);
    monitor.RebuildConnectionList();
    view.duringSnapshotDialog = [this] {
        platform.tcp.entries = Established(5);
        // A tick would come from the timer; it does not run.
        if (view.timerRunning) monitor.RefreshTick();
    };
    ASSERT_TRUE(monitor.SaveSnapshot());
    EXPECT_EQ(view.timerRunningDuringDialog, std::vector<bool>{false});
    EXPECT_EQ(view.status[1], "Wrote 2 entries to /tmp/снимок.txt");
}

TEST(SnapshotTextTest, StampsAreCutToNineteenCharacters) {
    const std::string header =
        SnapshotHeader("/p", "01234567890123456789XX", "ЯНВАРЬ 05 2024 и ещё много");
    EXPECT_EQ(header,
              "/p\nШтампВрем: 0123456789012345678 ЯНВАРЬ 05 2024 и ещ\nПроизведен  : Tarvex "
              "1.6\n\n");
}

// A name from outside with a line break, an escape sequence and a right-to-left override
// neither adds a line to the file nor writes a control byte: in code page 1251 what the window
// shows as a control picture or U+FFFD is a question mark.
TEST(SnapshotTextTest, NamesFromOutsideKeepTheFilesLines) {
    ConnectionRow row;
    row.remote = "evil\nStatus         : x\x1b[2J\u202Eptth:https";
    row.local = "*:dns";
    row.protocol = kProtocolUdp;
    EXPECT_EQ(ToCodePage1251(SnapshotBlock(row)),
              "\xD3\xE4\xE0\xEB\xE5\xED-\xE9 \xE0\xE4\xF0\xE5\xF1 : evil?Status         : "
              "x?[2J?ptth:https\n"
              "\xCB\xEE\xEA\xE0\xEB \xE0\xE4\xF0\xE5\xF1    : *:dns\n"
              "\xCF\xF0\xEE\xF2\xEE\xEA\xEE\xEB       : UDP\n"
              "\n");
    const std::string header =
        ToCodePage1251(SnapshotHeader("/tmp/a\nb\x1b\u202E.txt", "14:05:09", "Mar 05 24"));
    EXPECT_EQ(header.substr(0, header.find('\n')), "/tmp/a?b??.txt");
    EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 4);
}

TEST(SnapshotTextTest, NameWithoutExtensionGetsTxt) {
    const struct {
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"/home/u/report", "/home/u/report.txt"},
        {"/home/u/report.txt", "/home/u/report.txt"},
        {"/home/u/report.log", "/home/u/report.log"},
        {"/home/u.d/report", "/home/u.d/report.txt"},  // a dot in a folder is no extension
        {"/home/u/отчёт", "/home/u/отчёт.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(SnapshotPathWithSuffix(c.chosen), c.saved) << c.chosen;
}

TEST(CodePage1251Test, MapsWhatTheCodePageHoldsAndQuestionMarksTheRest) {
    const struct {
        const char* utf8;
        std::string expected;
    } cases[] = {
        {"plain ASCII 0-9", "plain ASCII 0-9"},
        {"АБВ абв Ёё", "\xC0\xC1\xC2 \xE0\xE1\xE2 \xA8\xB8"},
        {"Яя", "\xDF\xFF"},
        {"№ € — «»", "\xB9 \x88 \x97 \xAB\xBB"},
        {"Ђђ Ґґ Її", "\x80\x90 \xA5\xB4 \xAF\xBF"},
        {"日本.example", "??.example"},  // a host name in another script
        {"emoji 😀!", "emoji ?!"},        // four bytes, one character
        {"bad \xC3 end", "bad ? end"},   // a lead byte without its continuation
        {"\xE2\x82", "??"},              // cut short at the end
        {"\xC0\xAF", "??"},              // an overlong form is no character
    };
    for (const auto& c : cases) EXPECT_EQ(ToCodePage1251(c.utf8), c.expected) << c.utf8;
}

}  // namespace
}  // namespace tarvex::test
