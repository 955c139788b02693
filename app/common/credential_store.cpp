/*
 * Keeps secrets as string entries of one JSON object in a private directory. Nothing is cached:
 * read, readChecked, write and remove each load the whole file through _load, and the two that
 * change it hand the edited map to _store. An empty map from _load means that there are no entries
 * yet, while nullopt means that the store is unusable, and a change must then stop rather than
 * overwrite the file. removeAll skips loading and unlinks the file.
 */
#include "credential_store.h"

#include <cerrno>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/constants.h"
#include "common/private_file.h"

using namespace Qt::StringLiterals;

namespace common {

CredentialRead CredentialStore::readChecked(QStringView key)
{
    // read() gives nothing for a missing entry and for an unusable store alike, so this default
    // never reports failed; a store that can tell them apart overrides it.
    const std::optional<QString> value = read(key);
    return value ? CredentialRead{CredentialRead::Status::found, *value} : CredentialRead{};
}

FileCredentialStore::FileCredentialStore(QString directory) : _directory(std::move(directory)) { }

QString FileCredentialStore::filePath() const
{
    return _directory + u"/"_s + file_names::credentialsFile;
}

std::optional<FileCredentialStore::Entries> FileCredentialStore::_load() const
{
    if (const std::optional<QString> failure = ensurePrivateDirectory(_directory)) {
        commonPrint().log(u"credential store unavailable: "_s + *failure, LogLevel::warning);
        return std::nullopt;
    }
    const FileReadResult file = readRegularFile(filePath());
    if (file.status == FileReadResult::Status::missing) {
        // A missing file is an empty store, not a failure, so the first write can create it.
        return Entries{};
    }
    if (file.status == FileReadResult::Status::failed) {
        commonPrint().log(u"credential store unreadable: "_s + file.error, LogLevel::warning);
        return std::nullopt;
    }
    Entries entries;
    // With exceptions turned off, a syntax error gives a discarded value, which is not an object
    // and so takes the same path as valid JSON of another kind, such as an array.
    const auto document =
        nlohmann::json::parse(file.bytes.constData(), file.bytes.constData() + file.bytes.size(), nullptr, false);
    if (!document.is_object()) {
        // Damaged beyond use: set aside, as it was, for whoever can still
        // read something in it; the store starts empty.
        const QString aside = setAsideName(filePath());
        if (!QFile::rename(filePath(), aside)) {
            commonPrint().log(u"credential store damaged and cannot be set aside"_s, LogLevel::warning);
            // The damaged file is still in place, so the store counts as unusable; returning empty
            // entries would let the next write replace it.
            return std::nullopt;
        }
        commonPrint().log(u"credential store damaged, kept as "_s + QFileInfo(aside).fileName() + u", starting empty"_s,
                          LogLevel::warning);
        return entries;
    }
    for (const auto &[key, value] : document.items()) {
        // Values of other types are skipped, so the next _store drops them from the file as well.
        if (value.is_string()) {
            entries.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
        }
    }
    return entries;
}

bool FileCredentialStore::_store(const Entries &entries) const
{
    nlohmann::json document = nlohmann::json::object();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        document[it.key().toStdString()] = it.value().toStdString();
    }
    const std::string text = document.dump();
    if (const std::optional<QString> failure = writeFileAtomically(filePath(), QByteArray::fromStdString(text), 0600)) {
        commonPrint().log(u"credential store not written: "_s + *failure, LogLevel::warning);
        return false;
    }
    return true;
}

std::optional<QString> FileCredentialStore::read(QStringView key)
{
    const auto entries = _load();
    if (!entries || !entries->contains(key.toString())) {
        return std::nullopt;
    }
    return entries->value(key.toString());
}

CredentialRead FileCredentialStore::readChecked(QStringView key)
{
    const auto entries = _load();
    if (!entries) {
        return {CredentialRead::Status::failed, {}};
    }
    if (!entries->contains(key.toString())) {
        return {};
    }
    return {CredentialRead::Status::found, entries->value(key.toString())};
}

bool FileCredentialStore::write(QStringView key, const QString &value)
{
    auto entries = _load();
    if (!entries) {
        return false;
    }
    entries->insert(key.toString(), value);
    return _store(*entries);
}

bool FileCredentialStore::remove(QStringView key)
{
    auto entries = _load();
    if (!entries) {
        return false;
    }
    // An absent key is already gone: success without rewriting the file.
    if (!entries->contains(key.toString())) {
        return true;
    }
    entries->remove(key.toString());
    return _store(*entries);
}

bool FileCredentialStore::removeAll()
{
    // With an empty directory filePath() would be "/credentials.json", a file in the root
    // directory.
    if (_directory.isEmpty()) {
        return false;
    }
    const QByteArray path = QFile::encodeName(filePath());
    // ENOENT means that there was no file to remove, which leaves the store just as empty.
    if (::unlink(path.constData()) == 0 || errno == ENOENT) {
        return true;
    }
    return false;
}

CredentialStore &CredentialStore::fallbackInstance()
{
    common::missingProcessInstance("credential store");
}

} // namespace common
