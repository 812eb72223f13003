// Reads the history's file a row at a time, sorted and stopped by SQLite itself.
#include "platform/history/HistoryCursor.h"

#include <sqlite3.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace tarvex::history {

namespace {

// The columns each order sorts by, most significant first. The ends sort by what identifies
// them (a name before an address, an address by its bytes), not by the text a setting makes.
std::string SortColumns(ReadOrder order) {
    switch (order) {
        case ReadOrder::LastSeen:
            return "last_seen";
        case ReadOrder::FirstSeen:
            return "first_seen";
        case ReadOrder::Remote:
            // In ascending order the comparison yields 0 for non-TCP rows and 1 for TCP rows, so
            // non-TCP rows come first. Rows without a host name (IS NOT NULL gives 0) come before
            // named ones. Those then sort by name, family, address bytes and port.
            return "protocol = " + std::to_string(kProtocolTcp) +
                   ",host_name IS NOT NULL,host_name,family,remote_addr,remote_port";
        case ReadOrder::Local:
            return "family,local_addr,local_port";
        case ReadOrder::Protocol:
            return "protocol";
        case ReadOrder::State:
            return "state";
        case ReadOrder::Program:
            return "program";
        case ReadOrder::Sent:
            return "bytes_sent";
        case ReadOrder::Received:
            return "bytes_received";
    }
    // Reached only for a value outside the named cases, which falls back to the default order.
    return "last_seen";
}

// Every column gets the direction, not only the last one. For Local descending,
// "family,local_addr,local_port,id" becomes "family DESC,local_addr DESC,local_port DESC,id DESC".
// Splitting on commas works because no sort expression contains a comma. The trailing id gives
// tied rows a fixed order.
QString OrderBy(const ReadRequest& request) {
    const char* direction = request.descending ? " DESC" : " ASC";
    QString out;
    const QString columns =
        QString::fromStdString(SortColumns(request.order)) + QStringLiteral(",id");
    for (const QString& column : columns.split(QLatin1Char(','))) {
        if (!out.isEmpty()) out += QLatin1Char(',');
        out += column + QLatin1String(direction);
    }
    return out;
}

// Copies at most 16 bytes. A 4-byte IPv4 blob leaves the last 12 zero, a longer blob is cut, and
// NULL gives all zeros.
std::array<uint8_t, 16> AddressOf(const QByteArray& bytes) {
    std::array<uint8_t, 16> address{};
    std::memcpy(address.data(), bytes.constData(),
                std::min<std::size_t>(address.size(), static_cast<std::size_t>(bytes.size())));
    return address;
}

// The Qt SQLite driver exposes its connection as a QVariant of type "sqlite3*". Any other handle
// gives nullptr, and a stop then takes effect only at the Stopped checks between steps.
sqlite3* HandleOf(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

StoreResult Failure(const QSqlError& error) {
    return {StoreStatus::Failed, error.text().toStdString()};
}

}  // namespace

// The flag and the handle change under the same lock as Attach and Detach, so no interrupt reaches
// a connection after Detach.
void ReadStop::Stop() {
    std::lock_guard lock(mutex_);
    stopped_.store(true, std::memory_order_relaxed);
    if (handle_) sqlite3_interrupt(handle_);
}

void ReadStop::Attach(sqlite3* handle) {
    std::lock_guard lock(mutex_);
    handle_ = handle;
    // A stop that came before the connection was open ends its first step.
    if (handle_ && stopped_.load(std::memory_order_relaxed)) sqlite3_interrupt(handle_);
}

void ReadStop::Detach() {
    std::lock_guard lock(mutex_);
    handle_ = nullptr;
}

HistoryCursor::HistoryCursor(std::shared_ptr<ReadStop> stop) : stop_(std::move(stop)) {}

HistoryCursor::~HistoryCursor() {
    // No interrupt may reach the connection once it closes.
    stop_->Detach();
    query_.reset();
}

StoreResult HistoryCursor::Open(const QString& path, const ReadRequest& request) {
    // A stop raised before Open skips opening the file entirely.
    if (stop_->Stopped()) return {StoreStatus::Failed, "stopped"};
    if (StoreResult r = db_.Open(path, HistoryDatabase::Mode::Read); !r) return r;
    // Passing false looks up the connection db_ has just opened without opening it again.
    const QSqlDatabase connection = QSqlDatabase::database(db_.ConnectionName(), false);
    stop_->Attach(HandleOf(connection));
    query_ = std::make_unique<QSqlQuery>(connection);
    query_->setForwardOnly(true);
    // The range selects every sighting that overlaps [fromMs, toMs]. For a range of 100..200, a
    // row seen 50..120 is included and a row seen 201..300 is not.
    query_->prepare(
        QStringLiteral("SELECT id, first_seen, last_seen, protocol, family, local_addr, "
                       "local_port, remote_addr,"
                       " remote_port, state, host_name, program, bytes_sent, bytes_received, open"
                       " FROM sightings WHERE last_seen >= ? AND first_seen <= ? ORDER BY ") +
        OrderBy(request));
    query_->addBindValue(static_cast<qint64>(request.fromMs));
    query_->addBindValue(static_cast<qint64>(request.toMs));
    // An interrupt during the first step, such as a long sort, shows up here as a failed exec.
    if (!query_->exec()) return Failure(query_->lastError());
    return {};
}

StoreResult HistoryCursor::Next(StoredRow& row, bool& end) {
    end = false;
    if (!query_) return {StoreStatus::Failed, "not open"};
    // Checked before each step so that a stop between rows fails without another SQLite call.
    if (stop_->Stopped()) return {StoreStatus::Failed, "stopped"};
    if (!query_->next()) {
        // next() returns false both at the end and on an error such as an interrupt; only
        // lastError tells the two apart.
        if (query_->lastError().isValid()) return Failure(query_->lastError());
        end = true;
        return {};
    }
    const QSqlQuery& q = *query_;
    // Resetting the row keeps values from the previous row out of this one.
    row = {};
    row.id = q.value(0).toLongLong();
    Sighting& s = row.sighting;
    s.firstSeenMs = q.value(1).toLongLong();
    s.lastSeenMs = q.value(2).toLongLong();
    s.key.protocol = q.value(3).toInt();
    s.key.family = q.value(4).toInt();
    s.key.localAddr = AddressOf(q.value(5).toByteArray());
    s.key.localPort = static_cast<uint16_t>(q.value(6).toUInt());
    s.key.remoteAddr = AddressOf(q.value(7).toByteArray());
    s.key.remotePort = static_cast<uint16_t>(q.value(8).toUInt());
    s.state = q.value(9).toUInt();
    s.hostName = q.value(10).toString().toStdString();
    s.program = q.value(11).toString().toStdString();
    // A NULL bytes_sent marks a sighting stored without counters, and both byte counts then read
    // as 0.
    s.hasCounters = !q.value(12).isNull();
    s.bytesSent = static_cast<uint64_t>(q.value(12).toLongLong());
    s.bytesReceived = static_cast<uint64_t>(q.value(13).toLongLong());
    row.open = q.value(14).toInt() != 0;
    return {};
}

}  // namespace tarvex::history
