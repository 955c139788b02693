/*
 * Turns the updater's preferences into JSON and back and keeps them in one file. Reading is
 * lenient: a member that is absent or of the wrong type falls back to its empty value, and text
 * that doesn't parse to an object gives fresh preferences. The store holds nothing but the path,
 * so an update reads the file anew, applies the change to that copy and writes the whole object
 * back.
 */
#include "updater_prefs.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>

#include "common/private_file.h"
#include "updater/updater_constants.h"

namespace updater {

namespace {

// Gives 0 for an absent member and for one that is no integer, such as "5" in quotes or 5.0.
qint64 storedInt(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) {
        return 0;
    }
    // The parser keeps non-negative integers as unsigned and negative ones as signed, so both
    // kinds have to be read.
    return it->is_number_unsigned() ? static_cast<qint64>(it->get<std::uint64_t>()) : it->get<std::int64_t>();
}

QString storedText(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

UpdaterPrefs UpdaterPrefs::fresh()
{
    UpdaterPrefs prefs;
    prefs.deviceId = generateDeviceId();
    return prefs;
}

QString UpdaterPrefs::generateDeviceId()
{
    static constexpr char digits[] = "0123456789abcdef";
    auto *source = QRandomGenerator::system();
    QString id;
    id.reserve(36);
    // Appends `count` random hex digits; the groups below add up to the 36 characters of
    // 8-4-4-4-12, hyphens included.
    auto put = [&](int count) {
        for (int i = 0; i < count; ++i) {
            id.append(QLatin1Char(digits[source->bounded(16)]));
        }
    };
    put(8);
    id.append(u'-');
    put(4);
    // The fixed 4 opens the third group as the UUID's version digit, so only three random digits
    // follow.
    id.append(u"-4"_s);
    put(3);
    id.append(u'-');
    // The variant digit has to be 8, 9, a or b, hence a draw from four instead of sixteen.
    id.append(QLatin1Char("89ab"[source->bounded(4)]));
    put(3);
    id.append(u'-');
    put(12);
    return id;
}

UpdaterPrefs UpdaterPrefs::fromJson(const nlohmann::json &object)
{
    UpdaterPrefs prefs;
    if (!object.is_object()) {
        return fresh();
    }
    prefs.deviceId = storedText(object, "device_id");
    if (prefs.deviceId.isEmpty()) {
        prefs.deviceId = generateDeviceId();
    }
    prefs.etag = storedText(object, "etag");
    if (const auto it = object.find("cached_response"); it != object.end() && it->is_object()) {
        // The two JSON types differ, so the value goes through text. A stored null is no object
        // and leaves the field unset, which matches what toJson writes for an unset one.
        prefs.cachedResponse = nlohmann::ordered_json::parse(it->dump());
    }
    prefs.skippedBuild = storedInt(object, "skipped_build");
    prefs.failureCooldownBuild = storedInt(object, "failure_cooldown_build");
    prefs.failureCooldownUntilMs = storedInt(object, "failure_cooldown_until_ms");
    return prefs;
}

nlohmann::ordered_json UpdaterPrefs::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["schema"] = prefsSchema;
    out["device_id"] = deviceId.toStdString();
    out["etag"] = etag.toStdString();
    out["cached_response"] = cachedResponse ? *cachedResponse : nlohmann::ordered_json();
    out["skipped_build"] = skippedBuild;
    out["failure_cooldown_build"] = failureCooldownBuild;
    out["failure_cooldown_until_ms"] = failureCooldownUntilMs;
    return out;
}

UpdaterPrefs UpdaterPrefs::copyWith(const Changes &changes) const
{
    UpdaterPrefs next = *this;
    if (changes.etag) {
        next.etag = *changes.etag;
    }
    // Two optionals are nested here: an unset outer one keeps the cached response, while a set
    // outer one holding an empty inner one clears it.
    if (changes.cachedResponse) {
        next.cachedResponse = *changes.cachedResponse;
    }
    if (changes.skippedBuild) {
        next.skippedBuild = *changes.skippedBuild;
    }
    if (changes.failureCooldownBuild) {
        next.failureCooldownBuild = *changes.failureCooldownBuild;
    }
    if (changes.failureCooldownUntilMs) {
        next.failureCooldownUntilMs = *changes.failureCooldownUntilMs;
    }
    return next;
}

UpdaterPrefsStore::UpdaterPrefsStore(QString filePath) : _filePath(std::move(filePath)) { }

UpdaterPrefs UpdaterPrefsStore::load() const
{
    QFile file(_filePath);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        // With exceptions turned off, broken text yields a discarded value. That is no object, so
        // it ends in the fresh preferences below.
        const auto decoded = nlohmann::json::parse(text.constBegin(), text.constEnd(), nullptr, false);
        if (decoded.is_object()) {
            return UpdaterPrefs::fromJson(decoded);
        }
    }
    auto prefs = UpdaterPrefs::fresh();
    // Saved at once so that the next load finds the same device id instead of drawing another.
    _save(prefs);
    return prefs;
}

UpdaterPrefs UpdaterPrefsStore::update(const std::function<UpdaterPrefs(const UpdaterPrefs &)> &change) const
{
    auto next = change(load());
    _save(next);
    return next;
}

void UpdaterPrefsStore::_save(const UpdaterPrefs &prefs) const
{
    // The directory may not exist yet on a first run.
    QDir().mkpath(QFileInfo(_filePath).absolutePath());
    const auto bytes = QByteArray::fromStdString(prefs.toJson().dump());
    (void)common::writeFileAtomically(_filePath, bytes);
}

} // namespace updater
