// The history's file: SQLite in WAL mode, versioned by PRAGMA user_version.
#include "platform/history/HistoryDatabase.h"

#include <unistd.h>

#include <QAtomicInt>
#include <QByteArray>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_set>

namespace tarvex::history {

namespace {

// SQLite's primary result codes that tell the user something.
enum SqliteCode : int {
    // Each value is a SQLite primary result code; ResultOf compares them against the driver's
    // native code after masking it to its low byte, so extended codes land on the same case.
    kBusy = 5,
    kLocked = 6,
    kReadOnly = 8,
    kCorrupt = 11,
    kFull = 13,
    kCantOpen = 14,
    kNotADatabase = 26,
};

// The schema, step by step: entry n brings version n to n + 1. A step is never changed once
// released; a new version adds a step.
const std::vector<std::vector<const char*>>& MigrationSteps() {
    // Built once on first call. The index is the version a step starts from, so
    // MigrationSteps().size() is the newest version known here, and Migrate runs each step in its
    // own transaction.
    static const std::vector<std::vector<const char*>> steps = {
        // 0 -> 1: one row per sighting span of a connection.
        {"CREATE TABLE sightings ("
         " id INTEGER PRIMARY KEY,"
         " first_seen INTEGER NOT NULL,"
         " last_seen INTEGER NOT NULL,"
         " protocol INTEGER NOT NULL,"
         " family INTEGER NOT NULL,"
         " local_addr BLOB NOT NULL,"
         " local_port INTEGER NOT NULL,"
         " remote_addr BLOB NOT NULL,"
         " remote_port INTEGER NOT NULL,"
         " state INTEGER NOT NULL,"
         " host_name TEXT,"
         " open INTEGER NOT NULL DEFAULT 1)"},
        // 1 -> 2: the holder and the counters, and indexes for time ranges and open rows.
        {"ALTER TABLE sightings ADD COLUMN program TEXT",
         "ALTER TABLE sightings ADD COLUMN bytes_sent INTEGER",
         "ALTER TABLE sightings ADD COLUMN bytes_received INTEGER",
         "CREATE INDEX sightings_last_seen ON sightings(last_seen)",
         "CREATE INDEX sightings_open ON sightings(open) WHERE open = 1"},
    };
    return steps;
}

// Qt keeps connections in one registry by name, so each object needs its own name. The atomic
// counter hands out distinct numbers across threads: tarvex-history-0, then tarvex-history-1, and
// so on.
QString NextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("tarvex-history-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Checks the file's parent folder rather than the file. It lets an open failure be told apart as
// ReadOnly (folder not writable) or Failed.
bool FolderWritable(const QString& path) {
    const QByteArray folder = QFileInfo(path).absolutePath().toLocal8Bit();
    return ::access(folder.constData(), W_OK) == 0;
}

// An invalid error gives the default Ok result. SQLite's database text replaces the driver's text
// when present. The native code is masked to its low byte, so 261 (5 + 256) becomes 5 and maps to
// Locked. A code that does not parse as a number switches on -1 and gives Failed.
StoreResult ResultOf(const QSqlError& error, const QString& path) {
    if (!error.isValid()) return {};
    StoreResult result;
    result.detail = error.driverText().toStdString();
    const QString database = error.databaseText();
    if (!database.isEmpty()) result.detail = database.toStdString();
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    switch (numeric ? code : -1) {
        case kCorrupt:
        case kNotADatabase:
            result.status = StoreStatus::Corrupt;
            break;
        case kBusy:
        case kLocked:
            result.status = StoreStatus::Locked;
            break;
        case kFull:
            result.status = StoreStatus::DiskFull;
            break;
        case kReadOnly:
            result.status = StoreStatus::ReadOnly;
            break;
        case kCantOpen:
            // Cannot-open has many causes; only a folder that cannot be written to is reported as
            // ReadOnly.
            result.status = FolderWritable(path) ? StoreStatus::Failed : StoreStatus::ReadOnly;
            break;
        default:
            result.status = StoreStatus::Failed;
            break;
    }
    return result;
}

// Only the first 4 bytes are stored unless family is 6, so a 4-byte blob and a 16-byte blob both
// round-trip through AddressOf.
QByteArray AddressBytes(const std::array<uint8_t, 16>& address, int family) {
    const auto size = family == 6 ? 16 : 4;
    return QByteArray(reinterpret_cast<const char*>(address.data()), size);
}

// Starts zero-filled and copies at most 16 bytes, so a 4-byte blob leaves bytes 4 to 15 zero and a
// longer blob is cut off rather than overrunning.
std::array<uint8_t, 16> AddressOf(const QByteArray& bytes) {
    std::array<uint8_t, 16> address{};
    std::memcpy(address.data(), bytes.constData(),
                std::min<std::size_t>(address.size(), static_cast<std::size_t>(bytes.size())));
    return address;
}

// An empty string binds SQL NULL through a typed null QVariant. With COALESCE in Apply's update,
// an empty name keeps the stored one; Query reads NULL back as an empty string.
QVariant TextOrNull(const std::string& text) {
    if (text.empty()) return QVariant(QMetaType(QMetaType::QString));
    return QString::fromStdString(text);
}

// Without counters both columns bind NULL, so an update keeps the stored counters, and Query sets
// hasCounters false on reading NULL.
QVariant CounterOrNull(bool has, uint64_t value) {
    if (!has) return QVariant(QMetaType(QMetaType::LongLong));
    return static_cast<qint64>(value);
}

}  // namespace

// Only registers the named connection; nothing is opened until Open.
HistoryDatabase::HistoryDatabase() : name_(NextConnectionName()) {
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
}

// The inner scope destroys the QSqlDatabase handle before removeDatabase, which Qt requires so
// that the connection is no longer in use when it is removed.
HistoryDatabase::~HistoryDatabase() {
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

// Runs one statement on this object's connection without trying to open it, and turns a failure
// into a classified StoreResult.
StoreResult HistoryDatabase::Exec(const char* sql) {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    if (!query.exec(QString::fromUtf8(sql))) return ResultOf(query.lastError(), path_);
    return {};
}

// Only Read mode retries, and only after ReadOnly or Failed. The connection is closed first
// because OpenAs reconfigures the same connection. If the immutable retry also fails, the first
// attempt's result is returned, not the retry's.
StoreResult HistoryDatabase::Open(const QString& path, Mode mode, int targetVersion) {
    StoreResult result = OpenAs(path, mode, targetVersion, false);
    // A WAL file in a folder no one may write cannot get its shared-memory file; as nothing
    // can write there, it is read as it stands.
    if (mode == Mode::Read &&
        (result.status == StoreStatus::ReadOnly || result.status == StoreStatus::Failed)) {
        QSqlDatabase::database(name_, false).close();
        if (StoreResult again = OpenAs(path, mode, targetVersion, true)) return again;
    }
    return result;
}

StoreResult HistoryDatabase::OpenAs(const QString& path, Mode mode, int targetVersion,
                                    bool immutable) {
    // Stored so that later failures can check this file's folder in ResultOf.
    path_ = path;
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.isValid()) return {StoreStatus::Failed, "QSQLITE driver not available"};
    // Only a writer creates the folder. Permission and read-only-filesystem errors give ReadOnly,
    // a full device gives DiskFull, and anything else gives Failed.
    if (mode == Mode::Write) {
        std::error_code error;
        std::filesystem::create_directories(QFileInfo(path).absolutePath().toStdString(), error);
        if (error) {
            const bool denied =
                error == std::errc::permission_denied || error == std::errc::read_only_file_system;
            if (error == std::errc::no_space_on_device) {
                return {StoreStatus::DiskFull, error.message()};
            }
            return {denied ? StoreStatus::ReadOnly : StoreStatus::Failed, error.message()};
        }
    }
    // A locked file is waited on for up to 2000 ms before SQLite reports busy, which ResultOf maps
    // to Locked.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000");
    if (mode == Mode::Read) options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    // The file: URI with immutable=1 makes SQLite take no locks and skip the shared-memory file.
    // FullyEncoded escapes characters in the path that would otherwise be read as URI syntax.
    if (immutable) {
        options += QStringLiteral(";QSQLITE_OPEN_URI");
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?immutable=1"));
    } else {
        db.setDatabaseName(path);
    }
    db.setConnectOptions(options);
    if (!db.open()) return ResultOf(db.lastError(), path_);

    // Reading the version reads the header: a file that is no database fails here.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        return ResultOf(query.lastError(), path_);
    }
    const int version = query.value(0).toInt();
    query.finish();
    // No version of ours is negative: such a header is damage, and nothing is changed.
    if (version < 0) return {StoreStatus::Corrupt, "user_version " + std::to_string(version)};
    // A newer file is reported before anything is written, for both modes. Read mode stops right
    // after, leaving the file untouched.
    if (version > targetVersion) return {StoreStatus::TooNew, {}};
    if (mode == Mode::Read) return {};

    if (version == 0) {
        // Only a file without tables takes this; it lets retention give pages back.
        if (StoreResult r = Exec("PRAGMA auto_vacuum = INCREMENTAL"); !r) return r;
    }
    // The schema first, WAL after: a step that fails is rolled back with the file as it was.
    if (StoreResult r = Migrate(version, targetVersion); !r) return r;
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !query.next()) {
        return ResultOf(query.lastError(), path_);
    }
    if (query.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0) {
        const bool writable = FolderWritable(path);
        return {writable ? StoreStatus::Failed : StoreStatus::ReadOnly,
                "journal mode " + query.value(0).toString().toStdString()};
    }
    query.finish();
    // In WAL mode NORMAL loses no committed transaction when the process dies; only a power
    // cut may take the last ones.
    return Exec("PRAGMA synchronous = NORMAL");
}

// Versions outside 0 to the number of steps mean a header this code did not write. For example,
// from 0 to 2 runs two transactions: the first ends with user_version 1 and the second with 2. A
// failure in the second leaves a committed version-1 file.
StoreResult HistoryDatabase::Migrate(int from, int to) {
    const auto& steps = MigrationSteps();
    const int known = static_cast<int>(steps.size());
    if (from < 0 || from > known || to > known) {
        return {StoreStatus::Corrupt, "user_version " + std::to_string(from)};
    }
    for (int version = from; version < to; ++version) {
        // IMMEDIATE takes the write lock at once, so a competing writer shows up here as busy
        // rather than partway through a step.
        if (StoreResult r = Exec("BEGIN IMMEDIATE"); !r) return r;
        StoreResult result;
        for (const char* sql : steps[static_cast<std::size_t>(version)]) {
            result = Exec(sql);
            if (!result) break;
        }
        if (result) {
            const std::string pragma = "PRAGMA user_version = " + std::to_string(version + 1);
            result = Exec(pragma.c_str());
        }
        if (result) result = Exec("COMMIT");
        if (!result) {
            Exec("ROLLBACK");
            // A step that does not fit the file's tables: the file is not what its version says.
            if (result.status == StoreStatus::Failed) result.status = StoreStatus::Corrupt;
            return result;
        }
    }
    return {};
}

int HistoryDatabase::SchemaVersion() {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) return -1;
    return query.value(0).toInt();
}

StoreResult HistoryDatabase::CloseOpenRows() {
    return Exec("UPDATE sightings SET open = 0 WHERE open = 1");
}

// Steps run in a fixed order: closes, then updates, then ended spans inserted already closed, then
// new open spans. Any failure rolls back the whole batch and leaves `open` untouched.
StoreResult HistoryDatabase::Apply(const Changes& changes, OpenRows& open) {
    // Transactions by statement, not through the driver: its own commit loses SQLite's code.
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (StoreResult r = Exec("BEGIN IMMEDIATE"); !r) return r;
    std::vector<std::pair<ConnectionKey, OpenRow>> inserted;
    inserted.reserve(changes.inserts.size());
    // The error is read from the failed query before ROLLBACK runs on a separate query.
    const auto fail = [&](const QSqlQuery& query) {
        StoreResult result = ResultOf(query.lastError(), path_);
        Exec("ROLLBACK");
        return result;
    };

    QSqlQuery close(db);
    close.prepare(QStringLiteral("UPDATE sightings SET open = 0 WHERE id = ?"));
    for (const int64_t id : changes.closes) {
        close.addBindValue(static_cast<qint64>(id));
        if (!close.exec()) return fail(close);
    }

    QSqlQuery update(db);
    update.prepare(QStringLiteral(
        "UPDATE sightings SET last_seen = ?, state = ?,"
        " host_name = COALESCE(?, host_name), program = COALESCE(?, program),"
        " bytes_sent = COALESCE(?, bytes_sent), bytes_received = COALESCE(?, bytes_received)"
        " WHERE id = ?"));
    for (const auto& [id, s] : changes.updates) {
        update.addBindValue(static_cast<qint64>(s.lastSeenMs));
        update.addBindValue(s.state);
        update.addBindValue(TextOrNull(s.hostName));
        update.addBindValue(TextOrNull(s.program));
        update.addBindValue(CounterOrNull(s.hasCounters, s.bytesSent));
        update.addBindValue(CounterOrNull(s.hasCounters, s.bytesReceived));
        update.addBindValue(static_cast<qint64>(id));
        if (!update.exec()) return fail(update);
    }

    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO sightings (first_seen, last_seen, protocol, family, local_addr, local_port,"
        " remote_addr, remote_port, state, host_name, program, bytes_sent, bytes_received, open)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const auto insertRow = [&insert](const Sighting& s, bool isOpen) {
        insert.addBindValue(static_cast<qint64>(s.firstSeenMs));
        insert.addBindValue(static_cast<qint64>(s.lastSeenMs));
        insert.addBindValue(s.key.protocol);
        insert.addBindValue(s.key.family);
        insert.addBindValue(AddressBytes(s.key.localAddr, s.key.family));
        insert.addBindValue(s.key.localPort);
        insert.addBindValue(AddressBytes(s.key.remoteAddr, s.key.family));
        insert.addBindValue(s.key.remotePort);
        insert.addBindValue(s.state);
        insert.addBindValue(TextOrNull(s.hostName));
        insert.addBindValue(TextOrNull(s.program));
        insert.addBindValue(CounterOrNull(s.hasCounters, s.bytesSent));
        insert.addBindValue(CounterOrNull(s.hasCounters, s.bytesReceived));
        insert.addBindValue(isOpen ? 1 : 0);
        return insert.exec();
    };
    for (const Sighting& s : changes.ended) {
        if (!insertRow(s, false)) return fail(insert);
    }
    for (const Sighting& s : changes.inserts) {
        if (!insertRow(s, true)) return fail(insert);
        // lastInsertId is read right after each insert, before the next exec replaces it; only
        // open spans need their row id kept.
        inserted.push_back({s.key, {insert.lastInsertId().toLongLong(), s.socket, s.state}});
    }
    // Releases the three prepared statements before COMMIT runs on another query.
    close.finish();
    update.finish();
    insert.finish();
    if (StoreResult r = Exec("COMMIT"); !r) {
        Exec("ROLLBACK");
        return r;
    }

    // Only a committed batch changes what is open.
    const std::unordered_set<int64_t> closed(changes.closes.begin(), changes.closes.end());
    // Rows are matched by id, not by key.
    std::erase_if(open, [&closed](const auto& row) { return closed.contains(row.second.id); });
    for (const auto& [id, s] : changes.updates) {
        const auto row = open.find(s.key);
        // An update applies only while the key's open row still has the same id; a key reopened
        // under a new row is left alone. A socket of 0 keeps the stored one.
        if (row == open.end() || row->second.id != id) continue;
        if (s.socket != 0) row->second.socket = s.socket;
        row->second.state = s.state;
    }
    // Assigning with [] replaces any existing entry for the same key with the new row.
    for (auto& [key, row] : inserted) open[key] = row;
    return {};
}

// Deletes only closed rows last seen before the cutoff, oldest first, at most `limit` per call.
// The subselect picks which rows go. `deleted` lets the caller see when the limit was reached.
StoreResult HistoryDatabase::DeleteSeenBefore(int64_t cutoffMs, int limit, int& deleted) {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    query.prepare(
        QStringLiteral("DELETE FROM sightings WHERE id IN (SELECT id FROM sightings"
                       " WHERE last_seen < ? AND open = 0 ORDER BY last_seen LIMIT ?)"));
    query.addBindValue(static_cast<qint64>(cutoffMs));
    query.addBindValue(limit);
    if (!query.exec()) return ResultOf(query.lastError(), path_);
    deleted = query.numRowsAffected();
    return {};
}

// Deletes the oldest closed rows regardless of age, at most `limit` per call; open rows are never
// touched.
StoreResult HistoryDatabase::DeleteOldestEnded(int limit, int& deleted) {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    query.prepare(
        QStringLiteral("DELETE FROM sightings WHERE id IN (SELECT id FROM sightings"
                       " WHERE open = 0 ORDER BY last_seen LIMIT ?)"));
    query.addBindValue(limit);
    if (!query.exec()) return ResultOf(query.lastError(), path_);
    deleted = query.numRowsAffected();
    return {};
}

StoreResult HistoryDatabase::ReleaseFreePages(int pages) {
    const std::string sql = "PRAGMA incremental_vacuum(" + std::to_string(pages) + ")";
    QSqlQuery query(QSqlDatabase::database(name_, false));
    if (!query.exec(QString::fromStdString(sql))) return ResultOf(query.lastError(), path_);
    while (query.next()) {
    }
    return {};
}

int64_t HistoryDatabase::UsedBytes() {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    const auto pragma = [&query](const char* sql) -> int64_t {
        if (!query.exec(QString::fromUtf8(sql)) || !query.next()) return 0;
        return query.value(0).toLongLong();
    };
    const int64_t pages = pragma("PRAGMA page_count");
    const int64_t free = pragma("PRAGMA freelist_count");
    return (pages - free) * pragma("PRAGMA page_size");
}

// A span overlaps the range when it ends no earlier than fromMs and starts no later than toMs;
// span [10, 20] meets range [15, 30]. Rows are appended to `rows`, which is not cleared first.
StoreResult HistoryDatabase::Query(int64_t fromMs, int64_t toMs, std::vector<StoredRow>& rows) {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT id, first_seen, last_seen, protocol, family, local_addr, local_port, remote_addr,"
        " remote_port, state, host_name, program, bytes_sent, bytes_received, open"
        " FROM sightings WHERE last_seen >= ? AND first_seen <= ? ORDER BY last_seen DESC"));
    query.addBindValue(static_cast<qint64>(fromMs));
    query.addBindValue(static_cast<qint64>(toMs));
    if (!query.exec()) return ResultOf(query.lastError(), path_);
    while (query.next()) {
        StoredRow row;
        row.id = query.value(0).toLongLong();
        Sighting& s = row.sighting;
        s.firstSeenMs = query.value(1).toLongLong();
        s.lastSeenMs = query.value(2).toLongLong();
        s.key.protocol = query.value(3).toInt();
        s.key.family = query.value(4).toInt();
        s.key.localAddr = AddressOf(query.value(5).toByteArray());
        s.key.localPort = static_cast<uint16_t>(query.value(6).toUInt());
        s.key.remoteAddr = AddressOf(query.value(7).toByteArray());
        s.key.remotePort = static_cast<uint16_t>(query.value(8).toUInt());
        s.state = query.value(9).toUInt();
        s.hostName = query.value(10).toString().toStdString();
        s.program = query.value(11).toString().toStdString();
        s.hasCounters = !query.value(12).isNull();
        // A NULL counter reads as 0, with hasCounters already false.
        s.bytesSent = static_cast<uint64_t>(query.value(12).toLongLong());
        s.bytesReceived = static_cast<uint64_t>(query.value(13).toLongLong());
        row.open = query.value(14).toInt() != 0;
        rows.push_back(std::move(row));
    }
    // next() returning false can also mean a failed step, so the error is checked after the loop.
    if (query.lastError().isValid()) return ResultOf(query.lastError(), path_);
    return {};
}

std::string HistoryDatabase::IntegrityCheck() {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    if (!query.exec(QStringLiteral("PRAGMA integrity_check")) || !query.next()) {
        return query.lastError().text().toStdString();
    }
    return query.value(0).toString().toStdString();
}

// Returns -1 when the count cannot be read, which is distinct from an empty table's 0.
int64_t HistoryDatabase::RowCount() {
    QSqlQuery query(QSqlDatabase::database(name_, false));
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sightings")) || !query.next()) return -1;
    return query.value(0).toLongLong();
}

}  // namespace tarvex::history
