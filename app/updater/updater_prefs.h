#pragma once

#include <optional>

#include <QtCore/QString>

#include <nlohmann/json.hpp>

namespace updater {

// What the updater keeps per installation in `updater_prefs.json`.
struct UpdaterPrefs
{
    QString deviceId;
    QString etag;
    std::optional<nlohmann::ordered_json> cachedResponse;
    qint64 skippedBuild = 0;
    qint64 failureCooldownBuild = 0;
    qint64 failureCooldownUntilMs = 0;

    // Fresh preferences: a new device id, everything else empty.
    [[nodiscard]] static UpdaterPrefs fresh();
    // Reads the stored object; a missing or empty device id gets a new one.
    [[nodiscard]] static UpdaterPrefs fromJson(const nlohmann::json &object);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // A version-4 UUID in lower case drawn from the system's secure source.
    [[nodiscard]] static QString generateDeviceId();

    struct Changes
    {
        std::optional<QString> etag;
        std::optional<std::optional<nlohmann::ordered_json>> cachedResponse;
        std::optional<qint64> skippedBuild;
        std::optional<qint64> failureCooldownBuild;
        std::optional<qint64> failureCooldownUntilMs;
    };
    // Keeps every field not given; the device id never changes.
    [[nodiscard]] UpdaterPrefs copyWith(const Changes &changes) const;

    bool operator==(const UpdaterPrefs &) const = default;
};

// The preferences file. Loading and saving run to their end on the calling
// thread, so a read-modify-write of `update` never interleaves with another
// operation of the event loop.
class UpdaterPrefsStore
{
public:
    explicit UpdaterPrefsStore(QString filePath);

    // The stored preferences; a missing or unreadable file is replaced by
    // fresh preferences, which are saved.
    [[nodiscard]] UpdaterPrefs load() const;
    // Loads, applies `change`, saves and returns the result. A failed save is
    // swallowed; the result is still returned.
    UpdaterPrefs update(const std::function<UpdaterPrefs(const UpdaterPrefs &)> &change) const;

    [[nodiscard]] const QString &filePath() const { return _filePath; }

private:
    void _save(const UpdaterPrefs &prefs) const;

    QString _filePath;
};

} // namespace updater
