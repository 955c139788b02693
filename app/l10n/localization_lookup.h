#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include "qel_export.h"

namespace l10n {

class LocalizationRuntime;

// The catalogue as QML sees it: texts by key, with their arguments, and the
// current locale. The view layer registers one instance as a singleton.
//
// A call of an invokable is not a binding dependency, so a binding that must
// follow a change of locale also reads `localeName`, for example through a
// small helper: function t(key, args) { return L10n.localeName, L10n.tr(key, args) }
class QEL_EXPORT LocalizationLookup final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalizationLookup)
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeNameChanged)

public:
    // Follows the runtime installed when it is created.
    explicit LocalizationLookup(QObject *parent = nullptr);
    explicit LocalizationLookup(LocalizationRuntime &runtime, QObject *parent = nullptr);

    [[nodiscard]] QString localeName() const;

    // The text of a key with its arguments in order (a count for the
    // relative-time keys); a name that is no key comes back unchanged.
    Q_INVOKABLE QString tr(const QString &key, const QVariantList &args = {}) const;
    // The text shown for the name of a value (page, mode, locale tag, ...).
    Q_INVOKABLE QString valueName(const QString &name) const;
    // Loads a stored locale tag ("ja", "zh_CN"); an empty tag loads the system locale.
    Q_INVOKABLE void load(const QString &localeTag);

Q_SIGNALS:
    void localeNameChanged();

private:
    QPointer<LocalizationRuntime> _runtime;
};

} // namespace l10n
