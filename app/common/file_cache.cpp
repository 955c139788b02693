/*
 * Stores downloaded files on disk by key hash and tracks them in an SQLite table. fetch passes a
 * request to _download, which transfers the body, writes the file, records a row and then lets
 * _evict trim the least recently used files; lookup answers from the row and checks that the file
 * is still there. _openedIndex has to run before other code touches _index, because it creates the
 * index and makes rows and files agree. The coroutines share _inFlight, which joins fetches of one
 * key, and _alive, which they test after a suspension before using members again.
 */
#include "file_cache.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QByteArrayView>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <qcoro/qcorofuture.h>

#include "common/common_print.h"
#include "common/exceptions.h"
#include "common/kestrix_http_overrides.h"
#include "common/private_file.h"
#include "common/request.h"
#include "common/scheduler.h"

using namespace Qt::StringLiterals;

namespace common {

namespace {

const QString &indexFileName = file_names::fileCacheIndex;
// Suffixes SQLite may put beside the index.
const QStringList indexCompanions = {u"-journal"_s, u"-wal"_s, u"-shm"_s};

bool isKeyHash(const QString &name)
{
    static const QRegularExpression pattern(u"^[0-9a-f]{64}$"_s);
    return pattern.match(name).hasMatch();
}

void log(const QString &text, LogLevel level = LogLevel::info)
{
    commonPrint().log(u"file cache: "_s + text, level);
}

// A name of its own for every index connection QtSql keeps.
QString nextConnectionName()
{
    static std::atomic<int> counter = 0;
    return u"qel-file-cache-"_s + QString::number(++counter);
}

// A number of seconds, bare or quoted; none when it is not one.
std::optional<qint64> headerSeconds(QByteArrayView text)
{
    QByteArray digits = text.trimmed().toByteArray();
    // Quotes go only as a pair: "60" in quotes has four characters, and mid(1, 2) leaves 60. A
    // lone quote stays in place and fails the conversion below.
    if (digits.size() >= 2 && digits.startsWith('"') && digits.endsWith('"')) {
        digits = digits.mid(1, digits.size() - 2);
    }
    bool ok = false;
    const qint64 seconds = digits.toLongLong(&ok);
    // Empty text, trailing letters and a number too large for 64 bits all clear ok, so they end
    // here along with negative values.
    if (!ok || seconds < 0) {
        return std::nullopt;
    }
    return seconds;
}

std::optional<QByteArray> findHeader(const QList<std::pair<QByteArray, QByteArray>> &headers, QByteArrayView name)
{
    // The first header of that name wins; later duplicates are not looked at.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace

QDateTime cacheExpiry(const QList<std::pair<QByteArray, QByteArray>> &headers, const QDateTime &now,
                      std::chrono::milliseconds defaultLifetime)
{
    if (const auto control = findHeader(headers, "Cache-Control")) {
        std::optional<qint64> maxAge;
        // The loop reads the whole list before max-age is used, so "max-age=60, no-cache" still
        // expires at once. When max-age appears twice, the later one counts.
        for (const QByteArray &part : control->split(',')) {
            const QByteArray directive = part.trimmed().toLower();
            if (directive == "no-store" || directive == "no-cache") {
                return now;
            }
            if (directive.startsWith("max-age=")) {
                maxAge = headerSeconds(QByteArrayView(directive).sliced(8));
                if (!maxAge) {
                    return now; // an unreadable lifetime is none
                }
            }
        }
        // A Cache-Control with no lifetime, such as "public", skips this block and leaves the
        // decision to Expires.
        if (maxAge) {
            const auto ageHeader = findHeader(headers, "Age");
            const qint64 age = ageHeader ? headerSeconds(*ageHeader).value_or(0) : 0;
            // With max-age=600 and Age 100 the reply stays fresh for 500 seconds. With Age 900 the
            // difference is negative and is raised to 0, which gives now. A missing or unreadable
            // Age counts as 0.
            return now.addSecs(std::max<qint64>(0, *maxAge - age));
        }
    }
    if (const auto expires = findHeader(headers, "Expires")) {
        // The C locale keeps the English day and month names readable whatever the user's language
        // is.
        QDateTime time =
            QLocale::c().toDateTime(QString::fromLatin1(expires->trimmed()), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s);
        if (!time.isValid()) {
            return now; // a date that cannot be read means already expired
        }
        // The format matches GMT as plain text, so the parsed value carries no zone from it. This
        // marks the clock reading as UTC instead of converting it.
        time.setTimeSpec(Qt::UTC);
        return time;
    }
    return now.addMSecs(defaultLifetime.count());
}

// The SQLite index: one row per key hash. Every statement binds its values.
class FileCache::Index
{
public:
    // Both times are milliseconds since the epoch. The cache writes the same hash to hash and
    // file, and _reconcile drops a row in which they differ.
    struct Row
    {
        QString hash;
        QString file;
        qint64 size = 0;
        qint64 expiryMs = 0;
        qint64 lastUseMs = 0;
    };

    explicit Index(QString path) : _path(std::move(path)), _connection(nextConnectionName()) { }

    ~Index() { _close(); }

    Index(const Index &) = delete;
    Index &operator=(const Index &) = delete;

    // Opens the index; one that cannot be read is deleted and made anew,
    // which the caller learns from the result (true: rebuilt).
    bool openOrRecreate()
    {
        if (_open()) {
            return false;
        }
        log(u"the index is unreadable and is rebuilt: "_s + _lastError, LogLevel::warning);
        // A failed _open can leave the connection registered and the file open, so it is closed
        // before the files are deleted and the same connection name is used again.
        _close();
        // The companions go together with the index, since SQLite could otherwise apply an old
        // journal to the new database.
        for (const QString &suffix : QStringList{QString()} + indexCompanions) {
            QFile::remove(_path + suffix);
        }
        // A second failure is only logged. The cache carries on, and a statement that then fails
        // makes find report a miss and put return false.
        if (!_open()) {
            log(u"the index cannot be made: "_s + _lastError, LogLevel::error);
        }
        return true;
    }

    [[nodiscard]] std::optional<Row> find(const QString &hash)
    {
        QSqlQuery query = _prepare(u"SELECT key_hash, file, size, expiry, last_use FROM entries WHERE key_hash = ?"_s);
        query.addBindValue(hash);
        // A failed statement and an absent row look the same to the caller: both are a miss.
        if (!_run(query) || !query.next()) {
            return std::nullopt;
        }
        return _row(query);
    }

    [[nodiscard]] QList<Row> byLastUse()
    {
        QList<Row> rows;
        // The hash breaks ties between equal times, so the order is the same on each run.
        QSqlQuery query = _prepare(u"SELECT key_hash, file, size, expiry, last_use FROM entries "
                                   u"ORDER BY last_use ASC, key_hash ASC"_s);
        if (_run(query)) {
            // The rows are copied out before returning, which lets _reconcile and _evict delete
            // rows while they walk the list.
            while (query.next()) {
                rows.append(_row(query));
            }
        }
        return rows;
    }

    bool put(const Row &row)
    {
        // key_hash is the primary key, so storing a key again replaces its row and its size is not
        // counted twice.
        QSqlQuery query = _prepare(u"INSERT OR REPLACE INTO entries (key_hash, file, size, expiry, last_use) "
                                   u"VALUES (?, ?, ?, ?, ?)"_s);
        query.addBindValue(row.hash);
        query.addBindValue(row.file);
        query.addBindValue(row.size);
        query.addBindValue(row.expiryMs);
        query.addBindValue(row.lastUseMs);
        return _run(query);
    }

    bool touch(const QString &hash, qint64 lastUseMs)
    {
        QSqlQuery query = _prepare(u"UPDATE entries SET last_use = ? WHERE key_hash = ?"_s);
        query.addBindValue(lastUseMs);
        query.addBindValue(hash);
        // True means that the statement ran, not that a row matched; remove works the same way.
        return _run(query);
    }

    bool remove(const QString &hash)
    {
        QSqlQuery query = _prepare(u"DELETE FROM entries WHERE key_hash = ?"_s);
        query.addBindValue(hash);
        return _run(query);
    }

    [[nodiscard]] qint64 totalBytes()
    {
        // SUM over no rows is NULL, which COALESCE turns into 0. A failed query also gives 0, so
        // _evict then removes nothing.
        QSqlQuery query = _prepare(u"SELECT COALESCE(SUM(size), 0) FROM entries"_s);
        if (!_run(query) || !query.next()) {
            return 0;
        }
        return query.value(0).toLongLong();
    }

private:
    bool _open()
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, _connection);
        database.setDatabaseName(_path);
        if (!database.open()) {
            _lastError = database.lastError().text();
            return false;
        }
        _isOpen = true;
        // A damaged file opens; the first statements show the damage.
        QSqlQuery check(database);
        // quick_check answers with a single "ok" row or with rows that describe the damage, so a
        // statement that succeeds is not enough.
        if (!check.exec(u"PRAGMA quick_check"_s) || !check.next() || check.value(0).toString() != u"ok"_s) {
            _lastError = check.lastError().isValid() ? check.lastError().text() : u"the integrity check failed"_s;
            return false;
        }
        // Ends the check's result set so that it is no longer active when the schema statements
        // run.
        check.finish();
        QSqlQuery schema(database);
        // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, whatever its columns. The
        // SELECT after it fails if one of the expected columns is missing; an empty table passes.
        if (!schema.exec(u"CREATE TABLE IF NOT EXISTS entries (key_hash TEXT PRIMARY KEY NOT NULL, "
                         u"file TEXT NOT NULL, size INTEGER NOT NULL, expiry INTEGER NOT NULL, "
                         u"last_use INTEGER NOT NULL)"_s)
            || !schema.exec(u"SELECT key_hash, file, size, expiry, last_use FROM entries LIMIT 1"_s)) {
            _lastError = schema.lastError().text();
            return false;
        }
        return true;
    }

    void _close()
    {
        // Makes a repeated call, or one before the first _open, do nothing.
        if (!_isOpen && !QSqlDatabase::contains(_connection)) {
            return;
        }
        {
            // The inner block destroys this handle before removeDatabase, which requires that
            // nothing still uses the connection. Passing false avoids opening a database just to
            // close it.
            QSqlDatabase database = QSqlDatabase::database(_connection, false);
            database.close();
        }
        QSqlDatabase::removeDatabase(_connection);
        _isOpen = false;
    }

    [[nodiscard]] QSqlQuery _prepare(const QString &statement)
    {
        QSqlQuery query(QSqlDatabase::database(_connection, false));
        // A statement that cannot be prepared is not reported here; it shows up when _run executes
        // it.
        query.prepare(statement);
        return query;
    }

    bool _run(QSqlQuery &query)
    {
        if (query.exec()) {
            return true;
        }
        log(u"an index statement failed: "_s + query.lastError().text(), LogLevel::warning);
        return false;
    }

    [[nodiscard]] static Row _row(const QSqlQuery &query)
    {
        // Columns are read by position, so the SELECT lists in find and byLastUse must keep this
        // order.
        return {query.value(0).toString(), query.value(1).toString(), query.value(2).toLongLong(),
                query.value(3).toLongLong(), query.value(4).toLongLong()};
    }

    QString _path;
    QString _connection;
    QString _lastError;
    bool _isOpen = false;
};

FileCache::FileCache(QString directory, FileCacheOptions options)
    : _directory(std::move(directory)), _options(options), _alive(std::make_shared<bool>(true))
{
    if (!_options.openOnFirstUse) {
        (void)_openedIndex();
    }
}

FileCache::Index &FileCache::_openedIndex() const
{
    if (!_index) {
        // A failure is logged and opening continues; the index and later writes then report their
        // own errors.
        if (const std::optional<QString> failure = ensurePrivateDirectory(_directory)) {
            log(u"the cache directory is unusable: "_s + *failure, LogLevel::error);
        }
        // _index is set before _reconcile and _evict are called, because both use it directly.
        _index = std::make_unique<Index>(QDir(_directory).filePath(indexFileName));
        const bool rebuilt = _index->openOrRecreate();
        // Opening is not a change a reader can see: a const reader may open.
        auto &self = const_cast<FileCache &>(*this);
        self._reconcile(rebuilt);
        // Adopted files, or a capacity smaller than in the last run, can put the total over the
        // limit from the start.
        self._evict({});
    }
    return *_index;
}

FileCache::~FileCache() = default;

QString FileCache::keyHash(const QString &key)
{
    // The 32 digest bytes become 64 lower-case hex digits, the form isKeyHash accepts. If the two
    // drifted apart, _reconcile would delete stored files as leftovers.
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString FileCache::_filePath(const QString &hash) const
{
    return QDir(_directory).filePath(hash);
}

void FileCache::_reconcile(bool rebuilt)
{
    // Rows whose file is gone go; files the index does not know (left by a
    // crash between the rename and the index, or by a rebuilt index) are
    // taken in as stale, so they are shown and fetched again.
    QSet<QString> indexed;
    for (const Index::Row &row : _index->byLastUse()) {
        const QFileInfo info(_filePath(row.hash));
        // _evict builds the path it deletes from the row's hash, so a row with any other text
        // there must not stay. isFile follows links, hence the separate link test.
        if (row.file != row.hash || !isKeyHash(row.hash) || !info.isFile() || info.isSymLink()) {
            _index->remove(row.hash);
            continue;
        }
        indexed.insert(row.hash);
    }
    const QDir directory(_directory);
    const QFileInfoList files = directory.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    qsizetype adopted = 0;
    for (const QFileInfo &info : files) {
        const QString name = info.fileName();
        // The index lies in the same directory, and without this test the next one would delete
        // the open database.
        if (name == indexFileName
            || (name.startsWith(indexFileName) && indexCompanions.contains(name.mid(indexFileName.size())))) {
            continue;
        }
        // Any other regular file here is deleted, so the directory must belong to the cache alone.
        if (!isKeyHash(name)) {
            QFile::remove(info.filePath()); // a temporary file of an interrupted write
            continue;
        }
        if (indexed.contains(name)) {
            continue;
        }
        const qint64 now = scheduler().nowMs();
        // A modification time in the future would make the file look newest and shield it from
        // eviction, so it is capped at now. Using now as the expiry makes the entry stale at once,
        // since isFreshAt needs a later expiry.
        const qint64 lastUse = std::min(now, info.lastModified().toMSecsSinceEpoch());
        if (_index->put({name, name, info.size(), now, lastUse})) {
            adopted += 1;
        }
    }
    if (rebuilt || adopted > 0) {
        log(u"took "_s + QString::number(adopted) + u" files into the index"_s);
    }
}

std::optional<FileCacheEntry> FileCache::lookup(const QString &key)
{
    const QString hash = keyHash(key);
    const std::optional<Index::Row> row = _openedIndex().find(hash);
    if (!row) {
        return std::nullopt;
    }
    const QString path = _filePath(hash);
    const QFileInfo info(path);
    // The file may have been removed from outside since the index was opened. Dropping the row
    // also takes its size out of the total.
    if (!info.isFile() || info.isSymLink()) {
        _index->remove(hash);
        return std::nullopt;
    }
    // The result is ignored: if the update fails, the hit still stands and the file merely keeps
    // its older place in the eviction order.
    _index->touch(hash, scheduler().nowMs());
    return FileCacheEntry{path, QDateTime::fromMSecsSinceEpoch(row->expiryMs, Qt::UTC)};
}

qint64 FileCache::totalBytes() const
{
    // On first use this opens the index, so even this const call can adopt or delete files.
    return _openedIndex().totalBytes();
}

QCoro::Task<QString> FileCache::fetch(QUrl url, QString key, qint64 maxBytes)
{
    (void)_openedIndex();
    const QString hash = keyHash(key);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty()) {
        log(u"not fetched for "_s + hash + u": "_s + loggableUrl(url) + u" is not an http or https address"_s,
            LogLevel::warning);
        throw FileCacheError(FileCacheError::Kind::unsupportedAddress, u"only http and https addresses are fetched"_s);
    }
    // Nothing suspends between this search and the insert below, so two fetches of one key cannot
    // both miss. A joining call gets the first call's result, and its own url and maxBytes have no
    // effect.
    if (const auto running = _inFlight.constFind(hash); running != _inFlight.cend()) {
        // The copy shares the completer's state and outlives the map entry, which is removed
        // before the waiters resume.
        const Completer<QString> shared = *running;
        co_return co_await shared.future();
    }
    Completer<QString> result;
    _inFlight.insert(hash, result);
    // Kept in the coroutine frame, so it can be tested even after the cache is destroyed.
    const std::weak_ptr<bool> alive = _alive;
    try {
        auto task = _download(std::move(url), hash, maxBytes);
        QString file = co_await std::move(task);
        if (!alive.expired()) {
            // The entry goes before complete, which resumes waiters on the spot. A waiter that
            // fetched the key again would otherwise join the finished fetch instead of starting a
            // new one.
            _inFlight.remove(hash);
        }
        result.complete(file);
        co_return file;
    } catch (...) {
        if (!alive.expired()) {
            _inFlight.remove(hash);
        }
        // Joined callers receive the same exception as the caller that started the download.
        result.completeError(std::current_exception());
        throw;
    }
}

QCoro::Task<QString> FileCache::_download(QUrl url, QString hash, qint64 maxBytes)
{
    const QString address = loggableUrl(url);
    const std::weak_ptr<bool> alive = _alive;
    HttpResponse response;
    try {
        auto task =
            request().getFileResponseForUrl(url, std::nullopt, DownloadLimits{_options.downloadTimeout, maxBytes});
        response = co_await std::move(task);
    } catch (const Error &error) {
        log(u"fetch of "_s + hash + u" from "_s + address + u" failed: "_s + error.message(), LogLevel::warning);
        throw;
    }
    // The cache may have been destroyed during the transfer, and _filePath below reads a member.
    if (alive.expired()) {
        throw FileCacheError(FileCacheError::Kind::storage, u"the cache was closed"_s);
    }
    const QString path = _filePath(hash);
    // The write runs on a pool thread, and the lambda holds its own path and body, so it touches
    // neither the cache nor this frame.
    auto writing = QtConcurrent::run([path, body = response.body] { return writeFileAtomically(path, body); });
    const std::optional<QString> writeFailure = co_await std::move(writing);
    // By now the file may already be on disk without a row; the next cache opened on this
    // directory adopts it in _reconcile.
    if (alive.expired()) {
        throw FileCacheError(FileCacheError::Kind::storage, u"the cache was closed"_s);
    }
    const QDateTime now = scheduler().now();
    const QDateTime expiry = cacheExpiry(response.headers, now, _options.defaultLifetime);
    // The row is written only after the file write succeeded, so a failed write does not change
    // the index.
    if (writeFailure
        || !_index->put({hash, hash, response.body.size(), expiry.toMSecsSinceEpoch(), now.toMSecsSinceEpoch()})) {
        const QString reason = writeFailure.value_or(u"the index cannot be written"_s);
        log(u"storing "_s + hash + u" failed: "_s + reason, LogLevel::warning);
        throw FileCacheError(FileCacheError::Kind::storage, u"the file cannot be stored: "_s + reason);
    }
    log(u"stored "_s + hash + u" from "_s + address + u" ("_s + QString::number(response.body.size())
        + u" bytes, fresh until "_s + expiry.toUTC().toString(Qt::ISODate) + u")"_s);
    // Naming the new file keeps it even when it alone exceeds the capacity; the total then stays
    // above the limit.
    _evict(hash);
    co_return path;
}

void FileCache::_evict(const QString &keep)
{
    qint64 total = _index->totalBytes();
    if (total <= _options.capacityBytes) {
        return;
    }
    // With a capacity of 100 and files of 60, 30 and a new 50, the total is 140. Removing the
    // oldest, 60, leaves 80, and the loop stops with the other two kept.
    for (const Index::Row &row : _index->byLastUse()) {
        if (total <= _options.capacityBytes) {
            break;
        }
        if (row.hash == keep) {
            continue;
        }
        // The file goes before its row: an interruption between the two leaves a row without a
        // file, which _reconcile drops. In the other order the file would be adopted again.
        QFile::remove(_filePath(row.hash));
        // The total shrinks only when the row is gone, so after a failed removal the loop moves on
        // to further rows.
        if (_index->remove(row.hash)) {
            total -= row.size;
            log(u"evicted "_s + row.hash + u" ("_s + QString::number(row.size) + u" bytes)"_s);
        }
    }
}

FileCache &FileCache::fallbackInstance()
{
    missingProcessInstance("downloaded-file cache");
}

} // namespace common
