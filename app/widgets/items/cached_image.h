#pragma once

#include <QtCore/QObject>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace widgets {

// The file behind ImageCacheWidget: looked up in the downloaded-file cache
// once, when made (a fresh entry is used as it is), else downloaded into it.
// Only http and https addresses are fetched and a picture over 2 MB is
// dropped; anything else leaves `file` empty, so the view shows its
// fallback. A failed download keeps what was shown.
class CachedImage : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CachedImage)
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString file READ file NOTIFY fileChanged)
    Q_PROPERTY(bool isSvg READ isSvg NOTIFY urlChanged)

public:
    explicit CachedImage(QObject *parent = nullptr);

    [[nodiscard]] QString url() const { return _url; }
    void setUrl(const QString &url);
    [[nodiscard]] QString file() const { return _file; }
    [[nodiscard]] bool isSvg() const;

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void urlChanged();
    void fileChanged();

private:
    void _setFile(const QString &file);

    QString _url;
    QString _file;
    bool _started = false;
};

} // namespace widgets
