#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include "qel_export.h"

namespace app {

// The port dialog: the five port texts (mixed, port, socks, redir, tproxy),
// read once from the stored patch when the dialog opens, whether the four
// optional fields are shown, and the message of each field. Submit checks
// all five, shown or hidden, and opens the optional fields when a hidden
// one fails; it writes the five ports as numbers in one update.
class QEL_EXPORT PortSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(PortSettings)

    Q_PROPERTY(QStringList texts READ texts NOTIFY textsChanged)
    Q_PROPERTY(QStringList errors READ errors NOTIFY errorsChanged)
    Q_PROPERTY(QStringList labels READ labels CONSTANT)
    Q_PROPERTY(bool isMore READ isMore WRITE setIsMore NOTIFY isMoreChanged)

public:
    explicit PortSettings(QObject *parent = nullptr);
    ~PortSettings() override;

    [[nodiscard]] QStringList texts() const { return _texts; }
    // The message under each field; empty while the field is fine or not
    // yet edited.
    [[nodiscard]] QStringList errors() const { return _errors; }
    [[nodiscard]] static QStringList labels();
    [[nodiscard]] bool isMore() const { return _isMore; }
    void setIsMore(bool isMore);

    // The user edited a field: it is checked as typed (with the others).
    Q_INVOKABLE void setText(int index, const QString &text);
    // Checks the five fields and, when all pass, writes them; false (and
    // the messages shown) otherwise.
    Q_INVOKABLE bool submit();
    // Writes the default ports 7890, 0, 0, 0, 0.
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void textsChanged();
    void errorsChanged();
    void isMoreChanged();

private:
    [[nodiscard]] QString _errorOf(int index) const;
    void _check(bool all);

    QStringList _texts;
    QStringList _errors;
    QList<bool> _edited;
    bool _isMore = false;
};

} // namespace app
