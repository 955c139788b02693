#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickTextDocument>

#include <qcoro/qcorotask.h>

namespace app {

// The code editor's imports: the text behind an address or in a picked
// file. A fetched or read text arrives through `imported`; a failed fetch,
// a file that is not UTF-8 or one that cannot be read through `failed` with
// the message to show. A cancelled pick reports nothing.
class EditorImports : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(EditorImports)

    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit EditorImports(QObject *parent = nullptr);
    ~EditorImports() override;

    [[nodiscard]] bool busy() const { return _busy; }

    // The address check of the import dialog: empty or not http, https or
    // ftp gives its message.
    Q_INVOKABLE static QString urlError(const QString &text);
    Q_INVOKABLE void importUrl(const QString &url);
    Q_INVOKABLE void importFile();
    // Replaces the whole text as one undoable edit.
    Q_INVOKABLE static void replaceText(QQuickTextDocument *document, const QString &text);
    // Bytes as UTF-8 text; none when they are not valid UTF-8.
    [[nodiscard]] static std::optional<QString> decodeUtf8(const QByteArray &bytes);

Q_SIGNALS:
    void busyChanged();
    void imported(const QString &text);
    void failed(const QString &message);

private:
    QCoro::Task<void> _fetch(QString url);
    QCoro::Task<void> _pick();
    void _setBusy(bool busy);

    bool _busy = false;
};

} // namespace app
