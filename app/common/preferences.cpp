/*
 * Keeps one preferences file as a JSON object in memory and routes passwords and tokens to a
 * credential store instead. The constructor starts opening the file, with one retry, and the
 * coroutines await the outcome in _handle before they touch the document. The store is then
 * unopened, opened but damaged (_corruption is set), or usable, and ordinary saves to the document
 * go through only in the last state. A change is made on a copy, written out whole and adopted as
 * _document only after the write succeeded. clearPreferences() and repair() lead out of the
 * damaged state.
 */
#include "preferences.h"

#include <cstdio>

#include <QtCore/QFile>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/constants.h"
#include "common/credential_store.h"
#include "common/private_file.h"
#include "common/scheduler.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace common {

namespace {

QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

// Why a JSON text could not be read, never what it holds: the parser's own
// message quotes the text it read last, which may be a whole stored value
// with the addresses and tokens in it.
QString readFailure(const std::exception &error)
{
    if (const auto *syntax = dynamic_cast<const Json::parse_error *>(&error)) {
        return u"invalid JSON at byte "_s + QString::number(syntax->byte);
    }
    return QString::fromUtf8(error.what());
}

} // namespace

QString preferenceTypeName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return u"String"_s;
    case Json::value_t::boolean:
        return u"bool"_s;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return u"int"_s;
    case Json::value_t::number_float:
        return u"double"_s;
    case Json::value_t::array:
        return u"List"_s;
    case Json::value_t::object:
        return u"Map"_s;
    case Json::value_t::binary:
        return u"Bytes"_s;
    // A discarded value, which a parse without exceptions gives for bad text, is named like null.
    case Json::value_t::null:
    case Json::value_t::discarded:
        break;
    }
    return u"Null"_s;
}

void configForMissingConfigKey(bool profilesDirNonEmpty)
{
    // Without profiles a missing config is taken as a first start; with profiles it means that a
    // config was lost.
    if (profilesDirNonEmpty) {
        throw CorruptPreferencesException(u"config key missing but profiles dir is non-empty"_s);
    }
}

// Gives the whole document, else its longest readable beginning, else an empty object. For
// {"a":1,"b":[2,3],"c":"x the boundaries are the commas after 1 and after the bracket; the comma
// inside the list is at depth 2 and does not count. Cutting at the last boundary and closing the
// brace gives {"a":1,"b":[2,3]}.
nlohmann::ordered_json readableMembers(const QByteArray &document)
{
    const auto parsesAsObject = [](const std::string &text) {
        // With false as the third argument bad text gives a discarded value instead of an
        // exception, since failing is normal for the attempts below.
        Json parsed = Json::parse(text, nullptr, false);
        return !parsed.is_discarded() && parsed.is_object() ? std::optional<Json>(std::move(parsed)) : std::nullopt;
    };
    const std::string text = document.toStdString();
    if (std::optional<Json> whole = parsesAsObject(text)) {
        return *whole;
    }
    // The top-level member boundaries: a comma outside every string at the
    // first level of nesting. The longest prefix that closes into an object
    // keeps every member written before the break.
    std::vector<std::size_t> boundaries;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            boundaries.push_back(i);
        }
    }
    // The damage may lie before the last boundary, so shorter prefixes are tried in turn. In
    // {"a":1,"b":?,"c":3} the cut before "c" still holds the damage and fails, and the one before
    // "b" gives {"a":1}; readable members after the damage are not kept.
    for (auto cut = boundaries.rbegin(); cut != boundaries.rend(); ++cut) {
        if (std::optional<Json> prefix = parsesAsObject(text.substr(0, *cut) + '}')) {
            return *prefix;
        }
    }
    return Json::object();
}

Preferences::Preferences(PreferencesOptions options) : _options(std::move(options))
{
    // Not awaited: the constructor may return while the opening is still going on, and callers
    // wait on _handle instead.
    _initStore(this, _alive);
}

Preferences::~Preferences()
{
    *_alive = false;
}

QCoro::Task<void> Preferences::_initStore(Preferences *self, std::weak_ptr<bool> alive)
{
    OpenResult first = co_await self->_open();
    if (first.opened) {
        self->_handle.complete(true);
        co_return;
    }
    co_await delay(limits::preferencesRetryDelay);
    // The object may have been destroyed during the delay, so self is not used again until this
    // check has passed.
    if (alive.expired()) {
        co_return;
    }
    OpenResult second = co_await self->_open();
    if (second.opened) {
        self->_handle.complete(true);
        co_return;
    }
    // Set before _handle completes, because getConfig() puts this text into its exception as soon
    // as the future gives false.
    self->_initError = second.error;
    bootLog(u"preferences store failed to open: "_s + second.error);
    self->_handle.complete(false);
}

QCoro::Task<Preferences::OpenResult> Preferences::_open()
{
    // A path found by the first attempt is kept for the retry; when the lookup failed it is still
    // empty and is asked for again.
    if (_filePath.isEmpty()) {
        if (!_options.filePath.isEmpty()) {
            _filePath = _options.filePath;
        } else {
            try {
                _filePath = co_await appPath().preferencesFilePath();
            } catch (const std::exception &error) {
                co_return OpenResult{false, QString::fromUtf8(error.what())};
            }
        }
    }
    const FileReadResult file = readRegularFile(_filePath);
    switch (file.status) {
    // No file yet counts as opened with an empty document; the first successful write creates it.
    case FileReadResult::Status::missing:
        _document = Json::object();
        co_return OpenResult{true, {}};
    // Unlike damaged content, a failed read counts as not opened, which leads to the retry.
    case FileReadResult::Status::failed:
        co_return OpenResult{false, file.error};
    case FileReadResult::Status::ok:
        break;
    }
    try {
        Json document = Json::parse(file.bytes.constData(), file.bytes.constData() + file.bytes.size());
        if (!document.is_object()) {
            // Caught just below, so valid JSON of another type, such as a list, ends in the same
            // damaged state as a syntax error.
            throw Error(u"the document holds "_s + preferenceTypeName(document) + u", expected an object"_s);
        }
        _document = std::move(document);
    } catch (const std::exception &error) {
        // Opened, but unusable: the reset path deals with it, never a retry.
        _corruption = readFailure(error);
        // Empty in memory only. The saves refuse while _corruption is set, which keeps this empty
        // object from replacing the damaged file.
        _document = Json::object();
        bootLog(u"preferences document unreadable: "_s + _corruption);
    }
    co_return OpenResult{true, {}};
}

// Also true for a damaged document; _usable() is the stricter question.
QCoro::Task<bool> Preferences::isInit()
{
    co_return co_await _handle.future();
}

QCoro::Task<bool> Preferences::_usable()
{
    const bool open = co_await _handle.future();
    co_return (open && _corruption.isEmpty());
}

CredentialStore &Preferences::_credentials() const
{
    return _options.credentials ? *_options.credentials : credentialStore();
}

// Keys that the string methods send to the credential store. The backup password is not among
// them: it goes through _saveConfig() and getBackupPassword().
bool Preferences::isCredentialKey(const QString &key)
{
    return key == credential_keys::accessToken || key == credential_keys::userToken
           || key == credential_keys::rememberedPassword;
}

bool Preferences::_writeDocument(const Json &document)
{
    // Mode 0600 lets only the owner read and write the file. When the write fails, _document still
    // matches what was there before.
    if (const std::optional<QString> failure =
            writeFileAtomically(_filePath, QByteArray::fromStdString(document.dump(2)), 0600)) {
        commonPrint().log(u"preferences not written: "_s + *failure, LogLevel::error);
        return false;
    }
    _document = document;
    return true;
}

bool Preferences::_setValue(const QString &key, Json value)
{
    Json next = _document;
    next[key.toStdString()] = std::move(value);
    return _writeDocument(next);
}

bool Preferences::_removeValue(const QString &key)
{
    // A key that is not there counts as removed, without a write.
    if (!_document.contains(key.toStdString())) {
        return true;
    }
    Json next = _document;
    next.erase(key.toStdString());
    return _writeDocument(next);
}

void Preferences::_dropWronglyTyped(const QString &key, const Json &value, const QString &expected)
{
    // The value is a reference into _document, so it must be read before the removal replaces the
    // document. For the same reason callers must not use their iterator after this call.
    bootLog(u"prefs[\""_s + key + u"\"] holds "_s + preferenceTypeName(value) + u", expected "_s + expected
            + u" — dropping it"_s);
    (void)_removeValue(key);
}

QCoro::Task<std::optional<QString>> Preferences::getStringByKey(QString key)
{
    co_await _handle.future();
    // Asked before the state of the document is checked, so tokens stay readable when the document
    // is damaged or did not open.
    if (isCredentialKey(key)) {
        co_return _credentials().read(key);
    }
    if (!co_await _usable()) {
        co_return std::nullopt;
    }
    const auto found = _document.find(key.toStdString());
    if (found == _document.end()) {
        co_return std::nullopt;
    }
    if (!found->is_string()) {
        _dropWronglyTyped(key, *found, u"String"_s);
        co_return std::nullopt;
    }
    co_return fromStd(found->get<std::string>());
}

// For keys kept in the document, none means the store never opened, and false means that the
// document is damaged or the write failed.
QCoro::Task<std::optional<bool>> Preferences::saveStringByKey(QString key, QString value)
{
    const bool open = co_await _handle.future();
    if (isCredentialKey(key)) {
        co_return _credentials().write(key, value);
    }
    if (!open) {
        co_return std::nullopt;
    }
    if (!_corruption.isEmpty()) {
        co_return false;
    }
    co_return _setValue(key, value.toStdString());
}

// Removes a document entry whatever its type, which is why clearIsLoggedIn() can use it for a
// bool.
QCoro::Task<std::optional<bool>> Preferences::clearStringByKey(QString key)
{
    const bool open = co_await _handle.future();
    if (isCredentialKey(key)) {
        co_return _credentials().remove(key);
    }
    if (!open) {
        co_return std::nullopt;
    }
    if (!_corruption.isEmpty()) {
        co_return false;
    }
    co_return _removeValue(key);
}

// False stands for a stored false, a missing key, a value of another type and an unusable store
// alike; callers cannot tell them apart.
QCoro::Task<bool> Preferences::getBoolByKey(QString key)
{
    if (!co_await _usable()) {
        co_return false;
    }
    const auto found = _document.find(key.toStdString());
    if (found == _document.end()) {
        co_return false;
    }
    if (!found->is_boolean()) {
        _dropWronglyTyped(key, *found, u"bool"_s);
        co_return false;
    }
    co_return found->get<bool>();
}

QCoro::Task<std::optional<bool>> Preferences::saveBoolByKey(QString key, bool value)
{
    const bool open = co_await _handle.future();
    if (!open) {
        co_return std::nullopt;
    }
    if (!_corruption.isEmpty()) {
        co_return false;
    }
    co_return _setValue(key, value);
}

QCoro::Task<bool> Preferences::getIsLoggedIn()
{
    co_return co_await getBoolByKey(preference_keys::isLoggedIn);
}

QCoro::Task<std::optional<bool>> Preferences::saveIsLoggedIn(bool value)
{
    co_return co_await saveBoolByKey(preference_keys::isLoggedIn, value);
}

QCoro::Task<std::optional<bool>> Preferences::clearIsLoggedIn()
{
    co_return co_await clearStringByKey(preference_keys::isLoggedIn);
}

QCoro::Task<std::optional<bool>> Preferences::clearUserInfo()
{
    co_return co_await clearStringByKey(preference_keys::userInfo);
}

QCoro::Task<bool> Preferences::clearAccountTokens()
{
    // The outcome is not looked at, because the tokens do not depend on the document.
    co_await _handle.future();
    // Both removals are attempted whatever the first one gives.
    const bool accessRemoved = _credentials().remove(credential_keys::accessToken);
    const bool userRemoved = _credentials().remove(credential_keys::userToken);
    co_return (accessRemoved && userRemoved);
}

QString Preferences::_configParseFailed(const std::exception &error)
{
    return u"config parse failed: "_s + readFailure(error);
}

// The config is a JSON text stored as a string value, so it is parsed a second time here. A
// missing key gives none; a damaged one raises an exception and, unlike the wrongly typed values
// of the simple getters, is left in place.
QCoro::Task<std::optional<StoredConfig>> Preferences::getConfig()
{
    const bool open = co_await _handle.future();
    if (!open) {
        throw PreferencesUnavailableException(u"the platform preference store failed to initialise: "_s + _initError);
    }
    if (!_corruption.isEmpty()) {
        throw CorruptPreferencesException(u"preferences document unreadable: "_s + _corruption);
    }
    const auto found = _document.find(preference_keys::config.toStdString());
    if (found == _document.end()) {
        co_return std::nullopt;
    }
    if (!found->is_string()) {
        throw CorruptPreferencesException(u"config key holds "_s + preferenceTypeName(*found) + u", expected String"_s);
    }
    Json decoded;
    try {
        decoded = Json::parse(found->get<std::string>());
    } catch (const std::exception &error) {
        throw CorruptPreferencesException(_configParseFailed(error));
    }
    if (!decoded.is_object()) {
        throw CorruptPreferencesException(u"config decodes to "_s + preferenceTypeName(decoded)
                                          + u", expected object"_s);
    }
    // The password is kept apart from the config and joined to it again only here.
    co_return StoredConfig{std::move(decoded), _credentials().read(credential_keys::backupPassword)};
}

QCoro::Task<bool> Preferences::saveConfig(Json config, std::optional<QString> backupPassword)
{
    auto save = _saveConfig(std::move(config), std::move(backupPassword), std::nullopt);
    co_return co_await std::move(save);
}

// The flag goes into the same write as the config, so the file holds either both changes or
// neither.
QCoro::Task<bool> Preferences::saveConfigMarking(Json config, std::optional<QString> backupPassword, QString flagKey)
{
    auto save = _saveConfig(std::move(config), std::move(backupPassword), std::move(flagKey));
    co_return co_await std::move(save);
}

QCoro::Task<bool> Preferences::_saveConfig(Json config, std::optional<QString> backupPassword,
                                           std::optional<QString> flagKey)
{
    if (!co_await _usable()) {
        co_return false;
    }
    bool saved = true;
    CredentialStore &credentials = _credentials();
    // No password removes the stored one, and an unchanged one is not written again.
    if (!backupPassword) {
        saved = credentials.remove(credential_keys::backupPassword);
    } else if (credentials.read(credential_keys::backupPassword) != backupPassword) {
        saved = credentials.write(credential_keys::backupPassword, *backupPassword);
    }
    // The config is still written after this, but the result stays false. A false result therefore
    // does not mean that the config was not saved.
    if (!saved) {
        commonPrint().log(u"backup password not stored"_s, LogLevel::error);
    }
    // The password lives in the credential store only, whatever the caller sends.
    if (config.is_object()) {
        // Works on this coroutine's own copy of the config, so the caller's object keeps its
        // password.
        const auto dav = config.find("dav");
        if (dav != config.end() && dav->is_object()) {
            dav->erase("password");
        }
    }
    Json next = _document;
    // Stored as text, not as a nested object, since getConfig() accepts only a string here.
    next[preference_keys::config.toStdString()] = config.dump();
    if (flagKey) {
        next[flagKey->toStdString()] = true;
    }
    saved = _writeDocument(next) && saved;
    co_return saved;
}

QCoro::Task<std::optional<QString>> Preferences::getBackupPassword()
{
    co_await _handle.future();
    co_return _credentials().read(credential_keys::backupPassword);
}

QCoro::Task<void> Preferences::_readLegacyClashConfig(JsonConsumer consume)
{
    if (!co_await _usable()) {
        co_return;
    }
    const auto found = _document.find(preference_keys::clashConfig.toStdString());
    if (found == _document.end()) {
        co_return;
    }
    QString failure;
    if (!found->is_string()) {
        failure = u"clash_config holds "_s + preferenceTypeName(*found);
    } else {
        try {
            // The consumer runs inside the try block, so an exception from it is handled like a
            // parse error: it is logged and the entry is removed. After a success the entry stays.
            consume(Json::parse(found->get<std::string>()));
            co_return;
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
    }
    bootLog(u"getClashConfig failed, falling back to defaults: "_s + failure);
    (void)_removeValue(preference_keys::clashConfig);
}

QCoro::Task<std::optional<Json>> Preferences::getClashConfig()
{
    // The consumer passes the JSON on unchanged, for callers that want no conversion.
    co_return co_await getClashConfig([](Json json) { return json; });
}

QCoro::Task<void> Preferences::clearClashConfig()
{
    if (co_await _usable()) {
        (void)_removeValue(preference_keys::clashConfig);
    }
}

QCoro::Task<bool> Preferences::clearPreferences(DamagedDocument damaged)
{
    const bool open = co_await _handle.future();
    if (!open) {
        co_return false;
    }
    bool cleared = true;
    if (!_corruption.isEmpty() && damaged == DamagedDocument::moveAside) {
        // Keep the damaged document for inspection instead of overwriting it.
        const QString aside = _filePath + u".corrupt-"_s + QString::number(scheduler().nowMs());
        // A failed rename ends the call before anything is erased, so the damaged file,
        // _corruption and the credentials stay as they were.
        if (std::rename(QFile::encodeName(_filePath).constData(), QFile::encodeName(aside).constData()) != 0) {
            co_return false;
        }
        bootLog(u"corrupt preferences document moved to "_s + aside);
    }
    _corruption.clear();
    cleared = _writeDocument(Json::object()) && cleared;
    // The call stands before the "&&", so the credentials are removed even when the document could
    // not be written.
    cleared = _credentials().removeAll() && cleared;
    co_return cleared;
}

QCoro::Task<bool> Preferences::repair(Json document)
{
    const bool open = co_await _handle.future();
    // _document must stay an object, since the other methods look up members in it by key.
    if (!open || !document.is_object()) {
        co_return false;
    }
    const QString corruption = _corruption;
    _corruption.clear();
    if (!_writeDocument(document)) {
        // Put back when the write failed, because the file on disk is still the damaged one and
        // saves must go on being refused. The credentials are not touched either way.
        _corruption = corruption;
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<Json>> Preferences::dumpAll()
{
    if (!co_await _usable()) {
        co_return std::nullopt;
    }
    Json copy = _document;
    // The keys are erased from the copy only. Erasing a key that is not there does nothing, so no
    // check is needed.
    for (const QString &key : {credential_keys::accessToken, credential_keys::userToken,
                               credential_keys::rememberedPassword, credential_keys::backupPassword}) {
        copy.erase(key.toStdString());
    }
    co_return copy;
}

Preferences &Preferences::fallbackInstance()
{
    common::missingProcessInstance("preferences");
}

} // namespace common
