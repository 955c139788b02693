#pragma once

#include <optional>

#include <QtCore/QString>

namespace core {

// What the core answered to a request to load or update its configuration.
// On the wire the core says "taken" with an empty text and "not taken" with
// the reason; no text at all means no reply came. fromReply reads that once,
// so nothing past it gives an empty text a meaning.
class ConfigAnswer
{
public:
    enum class Kind {
        accepted,
        refused,
        unanswered,
    };

    [[nodiscard]] static ConfigAnswer fromReply(const std::optional<QString> &reply);

    [[nodiscard]] Kind kind() const { return _kind; }
    [[nodiscard]] bool isAccepted() const { return _kind == Kind::accepted; }
    // The core's reason; only for a refusal.
    [[nodiscard]] const QString &refusal() const { return _refusal; }

private:
    ConfigAnswer(Kind kind, QString refusal) : _kind(kind), _refusal(std::move(refusal)) { }

    Kind _kind;
    QString _refusal;
};

} // namespace core
