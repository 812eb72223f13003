// The extended view's INI file beside the settings record.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "gui/extended/ExtendedSettingsStore.h"

namespace tarvex::test {
namespace {

class ExtendedSettingsFile : public ::testing::Test {
  protected:
    // Each test gets a fresh empty temporary folder. Ini() turns a record path inside it into the
    // INI path beside that record. Write() puts raw text into that INI file, so a test can start
    // from a hand-made file.
    QString Ini() const { return ExtendedSettingsFileBeside(dir.filePath("Quillon/Tarvex/rec")); }
    void Write(const QByteArray& text) {
        // The folders are made first because QFile::open does not create missing folders.
        QDir().mkpath(dir.filePath("Quillon/Tarvex"));
        QFile file(Ini());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir dir;
};

TEST_F(ExtendedSettingsFile, LivesBesideTheRecord) {
    // The INI keeps the record's folder and only swaps the record's file name for its own.
    EXPECT_EQ(Ini(), dir.filePath("Quillon/Tarvex/tarvex-extended.ini"));
}

// With no file, the load gives the defaults: the view off, nothing hidden, and sort column -1,
// which the test name calls kernel order. Reading alone must not write anything.
TEST_F(ExtendedSettingsFile, MissingFileIsOffInKernelOrder) {
    const ExtendedSettings s = LoadExtendedSettings(Ini());
    EXPECT_FALSE(s.enabled);
    EXPECT_TRUE(s.hiddenColumns.empty());
    EXPECT_EQ(s.sortColumn, -1);
    EXPECT_FALSE(QFile::exists(Ini())) << "a load never creates the file";
}

TEST_F(ExtendedSettingsFile, SavedValuesComeBack) {
    // Three lists are tried: an empty one, a single entry and several entries. The empty case
    // checks that saving "nothing hidden" does not come back as something else.
    for (const std::vector<int>& hidden : {std::vector<int>{}, {5}, {1, 4, 8}}) {
        ExtendedSettings s;
        s.enabled = true;
        s.hiddenColumns = hidden;
        s.sortColumn = 6;
        s.sortDescending = true;
        // The widths reuse the hidden list, because the round trip only has to keep any list of
        // numbers as it was.
        s.columnWidths = hidden;  // any list of numbers
        ASSERT_TRUE(SaveExtendedSettings(Ini(), s));
        const ExtendedSettings back = LoadExtendedSettings(Ini());
        EXPECT_TRUE(back.enabled);
        EXPECT_EQ(back.hiddenColumns, hidden);
        EXPECT_EQ(back.columnWidths, hidden);
        EXPECT_EQ(back.sortColumn, 6);
        EXPECT_TRUE(back.sortDescending);
    }
}

// A worked trace of the cleanup. From "3, x, 42, 3, -1" only the first 3 is kept; the letter, 42,
// the repeated 3 and -1 are dropped. For the widths, -5 becomes 0, 99999 is capped at
// kMaxColumnWidth, x is dropped, and 90 falls past the five-width limit. The unreadable sortColumn
// gives -1, and the descending flag is then expected false even though the file says true.
TEST_F(ExtendedSettingsFile, HandEditedValuesAreSanitised) {
    Write(
        "[ExtendedView]\nenabled=true\nhiddenColumns=\"3, x, 42, 3, -1\"\nsortColumn=abc\n"
        "sortDescending=true\ncolumnWidths=\"80, -5, 99999, x, 60, 70, 90\"\n");
    const ExtendedSettings s = LoadExtendedSettings(Ini());
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.hiddenColumns, std::vector<int>{3});
    // Five extended columns: a width each at most, none below 0 or beyond the limit.
    EXPECT_EQ(s.columnWidths, (std::vector<int>{80, 0, kMaxColumnWidth, 60, 70}));
    EXPECT_EQ(s.sortColumn, -1);
    EXPECT_FALSE(s.sortDescending);
}

// Write("") only creates the folders. A folder is then made at the INI's own path, so the save
// cannot open a file there and must return false.
TEST_F(ExtendedSettingsFile, UnwritableFolderIsReported) {
    Write("");
    QFile::remove(Ini());
    ASSERT_TRUE(QDir().mkpath(Ini()));  // a folder where the file should be
    ExtendedSettings s;
    s.enabled = true;
    EXPECT_FALSE(SaveExtendedSettings(Ini(), s));
}

}  // namespace
}  // namespace tarvex::test
