#pragma once

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "providers/property_value.h"
#include "qel_export.h"

namespace app {

// The language row of the tools page: the stored language tag, its name as
// the row's subtitle, the options of the choice (Default as the empty
// text, then en, ja, ru, zh_CN) and which of them the stored tag selects.
// Choosing writes the tag, Default writes none; a dismissed choice never
// reaches here, so it writes nothing.
class QEL_EXPORT LanguageChoice : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(LanguageChoice)

    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY localeChanged)
    Q_PROPERTY(QStringList options READ options CONSTANT)
    // The option the stored tag selects; undefined when it is none of them.
    Q_PROPERTY(QVariant selectedOption READ selectedOption NOTIFY localeChanged)

public:
    explicit LanguageChoice(QObject *parent = nullptr);
    ~LanguageChoice() override;

    [[nodiscard]] QString locale() const { return _locale.value().value_or(QString()); }
    [[nodiscard]] QString subtitle() const { return optionText(locale()); }
    [[nodiscard]] static QStringList options();
    [[nodiscard]] QVariant selectedOption() const { return selectedOptionFor(_locale.value()); }
    [[nodiscard]] static QVariant selectedOptionFor(const std::optional<QString> &stored);

    // The name of an option: "Default" for the empty text, else the text
    // under the tag itself (the tag when there is none).
    Q_INVOKABLE static QString optionText(const QString &tag);
    Q_INVOKABLE void choose(const QString &tag);

Q_SIGNALS:
    void localeChanged();

private:
    providers::PropertyValue<std::optional<QString>> _locale;
};

} // namespace app
