/*
 * Tests the stored settings record: DefaultSettings, each LoadSettings outcome, SaveSettings
 * copying the window state and writing a byte-exact image, and SaveSettingsAtExit's handling of
 * failed reads and writes. Records are compared as whole memory images, padding included, and a
 * record scribbled with 0xA5 shows whether every byte was written. FakePlatform plays the store:
 * storedSettings holds the saved bytes, failSettingsRead and failSettingsWrite force errors, and
 * settingsWrites counts write attempts. A stored value must be exactly 248 bytes to load; any
 * other size is a mismatch that leaves the defaults in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeView.h"

namespace tarvex {
namespace {

using test::FakePlatform;

// Copies the record's raw bytes, padding included; the tests compare these bytes with what the
// store holds after a save.
std::vector<std::byte> BytesOf(const SettingsRecord& record) {
    std::vector<std::byte> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// Assembles four bytes from offset as a little-endian value: bytes F8 FF FF FF give 0xFFFFFFF8.
// bytes.at throws past the end, so a short image fails the test instead of being read out of
// bounds.
uint32_t LittleEndianAt(const std::vector<std::byte>& bytes, std::size_t offset) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::to_integer<uint32_t>(bytes.at(offset + i)) << (8 * i);
    return value;
}

// Records with equal fields but different padding bytes compare unequal, which is how the tests
// catch bytes that were left unset.
bool SameRecord(const SettingsRecord& a, const SettingsRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A record no default matches: every byte 0xA5.
SettingsRecord Scribbled() {
    SettingsRecord record;
    std::memset(&record, 0xA5, sizeof record);
    return record;
}

// Only the nonzero defaults are listed. The empty braces zero every other byte, padding included,
// so the record matches a fully zeroed-then-set image.
SettingsRecord ExpectedDefaults() {
    SettingsRecord d{};
    d.showTcp = 1;
    d.viewAll = 1;
    d.serviceNames = 1;
    d.refreshInterval = 1000;
    d.columnWidth[0] = 233;
    d.columnWidth[1] = 164;
    d.columnWidth[2] = 59;
    d.columnWidth[3] = 105;
    d.windowLeft = 120;
    d.windowTop = 120;
    d.windowWidth = 573;
    d.windowHeight = 430;
    d.autoRefresh = 1;
    d.autoResolve = 1;
    d.maxLookups = 10;
    d.toolbarShown = 1;
    return d;
}

// Because it starts from all 0xA5, this shows DefaultSettings writes every byte; the three extra
// checks name fields that must end at zero.
TEST(DefaultSettings, SetsExactlyTheDefaultsAndZeroesTheRest) {
    SettingsRecord record = Scribbled();
    DefaultSettings(record);
    EXPECT_TRUE(SameRecord(record, ExpectedDefaults()));
    EXPECT_EQ(record.portRangeCount, 0u);
    EXPECT_EQ(record.hostFilterAddress, 0u);
    EXPECT_EQ(record.alwaysOnTop, 0u);
}

TEST(LoadSettings, ReportsEachOutcomeAndDefaultsOnFailure) {
    SettingsRecord stored = Scribbled();
    stored.maxLookups = 10;
    // The record's bytes cut or padded to n.
    auto bytesOfSize = [&](std::size_t n) {
        const std::vector<std::byte> record = BytesOf(stored);
        std::vector<std::byte> bytes(n, std::byte{0x5A});
        std::copy_n(record.begin(), std::min(n, record.size()), bytes.begin());
        return bytes;
    };
    struct Case {
        const char* what;
        std::optional<std::vector<std::byte>> value;
        bool failRead;
        SettingsLoadOutcome outcome;
    };
    const Case cases[] = {
        {"no stored value", std::nullopt, false, SettingsLoadOutcome::NotFound},
        {"empty value", bytesOfSize(0), false, SettingsLoadOutcome::SizeMismatch},
        {"247 bytes", bytesOfSize(247), false, SettingsLoadOutcome::SizeMismatch},
        {"249 bytes", bytesOfSize(249), false, SettingsLoadOutcome::SizeMismatch},
        {"read fails", bytesOfSize(248), true, SettingsLoadOutcome::ReadFailed},
        {"248 bytes", bytesOfSize(248), false, SettingsLoadOutcome::Loaded},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.storedSettings = c.value;
        platform.failSettingsRead = c.failRead;
        // The target starts scribbled, with maxLookups 77, so that every outcome must visibly
        // overwrite it, either with the defaults or with the loaded bytes.
        SettingsRecord record = Scribbled();
        record.maxLookups = 77;

        EXPECT_EQ(LoadSettings(platform, record), c.outcome) << c.what;
        // On every outcome but Loaded, including NotFound and ReadFailed, the record must come out
        // as exactly the defaults.
        const SettingsRecord& expected =
            c.outcome == SettingsLoadOutcome::Loaded ? stored : ExpectedDefaults();
        EXPECT_TRUE(SameRecord(record, expected)) << c.what;
    }
}

// Out-of-range values such as showTcp 7, maxLookups -3 and 40 port ranges load unchanged; only
// UsablePortRangeCount limits the count, here from 40 to 16.
TEST(LoadSettings, UsesAStoredRecordWithoutRangeChecks) {
    SettingsRecord stored{};
    stored.viewAll = 1;
    stored.viewListening = 1;
    stored.showTcp = 7;
    stored.maxLookups = -3;
    stored.portRangeCount = 40;
    stored.refreshInterval = 0xFFFFFFFF;
    FakePlatform platform;
    platform.storedSettings = BytesOf(stored);

    SettingsRecord record{};
    ASSERT_EQ(LoadSettings(platform, record), SettingsLoadOutcome::Loaded);
    EXPECT_TRUE(SameRecord(record, stored));
    EXPECT_EQ(UsablePortRangeCount(record), 16u);
}

class SaveSettingsTest : public ::testing::Test {
  protected:
    // Each test begins from the defaults. The window holds column widths 300, 150, 60 and 110,
    // then left -8, top 40, width 800 and height 600, as the checks below read them back.
    SaveSettingsTest() { DefaultSettings(settings); }

    FakePlatform platform;
    SettingsRecord settings;
    WindowState window{{300, 150, 60, 110}, -8, 40, 800, 600};
};

TEST_F(SaveSettingsTest, CapturesTheWindowAndWritesTheMemoryImage) {
    settings.viewAll = 0;
    settings.viewTransient = 1;
    settings.portRangeCount = 2;
    settings.portRanges[0] = {135, 139};
    settings.portRanges[1] = {445, 0};
    settings.hostFilterAddress = test::Addr("192.0.2.1");
    settings.alwaysOnTop = 1;

    // The window state is copied into the record before the write, so the stored bytes equal the
    // record as it stands after the call.
    ASSERT_TRUE(SaveSettings(platform, settings, window));
    EXPECT_EQ(platform.settingsWrites, 1);
    EXPECT_EQ(settings.columnWidth[0], 300);
    EXPECT_EQ(settings.columnWidth[3], 110);
    EXPECT_EQ(settings.windowLeft, -8);
    EXPECT_EQ(settings.windowHeight, 600);
    ASSERT_TRUE(platform.storedSettings.has_value());
    EXPECT_EQ(*platform.storedSettings, BytesOf(settings));
}

TEST_F(SaveSettingsTest, StoresFieldsLittleEndianAtTheirOffsets) {
    settings.portRanges[1] = {6000, 6063};
    settings.alwaysOnTop = 1;
    ASSERT_TRUE(SaveSettings(platform, settings, window));
    const std::vector<std::byte>& bytes = *platform.storedSettings;
    ASSERT_EQ(bytes.size(), 248u);

    struct Field {
        std::size_t offset;
        uint32_t value;
    };
    // Traced values include windowLeft -8, which is stored at offset 48 in two's complement as
    // 0xFFFFFFF8, followed by 40, 800 and 600. The ends of portRanges[1], 6000 and 6063, sit at
    // offsets 116 and 120. Offset 244 is the last word of the 248-byte image.
    const Field fields[] = {
        {0, 1},    {4, 0},           {8, 1},      {24, 1},   {28, 1000}, {32, 300},
        {44, 110}, {48, 0xFFFFFFF8}, {52, 40},    {56, 800}, {60, 600},  {80, 1},
        {88, 10},  {116, 6000},      {120, 6063}, {240, 1},  {244, 1},
    };
    for (const Field& f : fields) EXPECT_EQ(LittleEndianAt(bytes, f.offset), f.value) << f.offset;
}

TEST_F(SaveSettingsTest, RoundTripsThroughTheStore) {
    settings.viewAll = 0;
    settings.viewEstablished = 1;
    settings.showUdp = 1;
    settings.maxLookups = 20;
    settings.portFilterOn = 1;
    settings.portRangeCount = 16;
    // Filling all 16 ranges exercises the whole array, so any layout difference between save and
    // load would show in the memcmp.
    for (uint32_t i = 0; i < 16; ++i) settings.portRanges[i] = {1000 + i, 2000 + i};
    ASSERT_TRUE(SaveSettings(platform, settings, window));

    SettingsRecord loaded{};
    ASSERT_EQ(LoadSettings(platform, loaded), SettingsLoadOutcome::Loaded);
    EXPECT_TRUE(SameRecord(loaded, settings));
}

// A 247-byte value fails to load. The save then writes a full 248 bytes over it, and the next load
// succeeds and carries the captured window width.
TEST_F(SaveSettingsTest, ReplacesAnOldSizedValue) {
    platform.storedSettings = std::vector<std::byte>(247);
    ASSERT_EQ(LoadSettings(platform, settings), SettingsLoadOutcome::SizeMismatch);
    ASSERT_TRUE(SaveSettings(platform, settings, window));

    SettingsRecord loaded{};
    EXPECT_EQ(LoadSettings(platform, loaded), SettingsLoadOutcome::Loaded);
    EXPECT_EQ(loaded.windowWidth, 800);
}

// A failed write returns false and leaves the store empty.
TEST_F(SaveSettingsTest, ReportsAFailedWrite) {
    platform.failSettingsWrite = true;
    EXPECT_FALSE(SaveSettings(platform, settings, window));
    EXPECT_FALSE(platform.storedSettings.has_value());
}

// A save that failed (the file's name taken by a folder, a read-only folder, a full disk) was
// silent, and a file that could not be read at start (mode 000, EIO) was overwritten with
// defaults at exit, so the user's settings were lost.
TEST_F(SaveSettingsTest, AtExitKeepsAnUnreadRecordAndTellsEveryMissedSave) {
    // Each case gives the load outcome at start, whether the write fails and who asked to exit,
    // then the expected effects: whether the settings were written, plus how many error lines and
    // warning boxes were shown. Per these cases, a warning box appears only for a failed write on
    // a user exit; every failure gets one error line.
    struct Case {
        const char* what;
        SettingsLoadOutcome loaded;
        bool writeFails;
        ExitRequest request;
        bool written;
        std::size_t lines;
        std::size_t boxes;
    };
    const Case cases[] = {
        {"menu exit, saved", SettingsLoadOutcome::Loaded, false, ExitRequest::User, true, 0, 0},
        {"first run, saved", SettingsLoadOutcome::NotFound, false, ExitRequest::Outside, true, 0,
         0},
        {"old record replaced", SettingsLoadOutcome::SizeMismatch, false, ExitRequest::User, true,
         0, 0},
        {"folder took the name, menu exit", SettingsLoadOutcome::Loaded, true, ExitRequest::User,
         false, 1, 1},
        {"folder took the name, SIGTERM", SettingsLoadOutcome::Loaded, true, ExitRequest::Outside,
         false, 1, 0},
        {"mode 000 at start, menu exit", SettingsLoadOutcome::ReadFailed, false, ExitRequest::User,
         false, 1, 0},
        {"mode 000 at start, SIGTERM", SettingsLoadOutcome::ReadFailed, false, ExitRequest::Outside,
         false, 1, 0},
    };
    // The store starts with 248 bytes of 0x42, so a case that must not write can be checked by
    // those bytes surviving unchanged.
    const std::vector<std::byte> unread(248, std::byte{0x42});
    for (const Case& c : cases) {
        FakePlatform store;
        store.storedSettings = unread;
        store.failSettingsWrite = c.writeFails;
        test::FakeView view;
        SaveSettingsAtExit(store, view, settings, window, c.loaded, c.request);

        EXPECT_EQ(store.storedSettings == BytesOf(settings), c.written) << c.what;
        if (!c.written) {
            EXPECT_EQ(store.storedSettings, unread) << c.what;
        }
        EXPECT_EQ(view.errorLines.size(), c.lines) << c.what;
        EXPECT_EQ(view.warnings.size(), c.boxes) << c.what;
        // After a failed read at start, not even a write attempt may happen, so the file that
        // could not be read keeps its contents.
        if (c.loaded == SettingsLoadOutcome::ReadFailed) {
            EXPECT_EQ(store.settingsWrites, 0) << c.what;
        }
    }
}

// The expected text carries EISDIR's system message, so the fake's failed write must report
// EISDIR. The error line adds a program prefix that the warning box lacks.
TEST_F(SaveSettingsTest, AFailedSaveNamesThePlaceAndTheReason) {
    platform.failSettingsWrite = true;
    test::FakeView view;
    SaveSettingsAtExit(platform, view, settings, window, SettingsLoadOutcome::Loaded,
                       ExitRequest::User);
    const std::string text =
        "Настройки не сохранены в " + platform.SettingsPlace() + ": " + std::strerror(EISDIR);
    EXPECT_EQ(view.errorLines, std::vector<std::string>{"Tarvex: " + text});
    EXPECT_EQ(view.warnings, std::vector<std::string>{text});

    // With ReadFailed, the line names the place but no system error, and says the file was left
    // unchanged.
    test::FakeView unreadView;
    SaveSettingsAtExit(platform, unreadView, settings, window, SettingsLoadOutcome::ReadFailed,
                       ExitRequest::Outside);
    EXPECT_EQ(
        unreadView.errorLines,
        std::vector<std::string>{"Tarvex: Настройки не сохранены: при запуске не удалось "
                                 "прочитать " +
                                 platform.SettingsPlace() + ", файл оставлен без изменений."});
}

}  // namespace
}  // namespace tarvex
