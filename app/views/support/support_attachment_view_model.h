#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include "support_chat_page_model.h"
#include "support_items.h"

namespace app {

// One attachment inside a bubble: an image tile loaded once through the
// downloaded-file cache under "ticket-att-" + id (up to 50 MiB; a cached
// image asks no access address), a video card that opens the player with
// the access address, or a file card whose Open and Save download into the
// support cache first. Opening goes only through openSupportFile, saving
// through the save panel and saveSupportFileCopy. Failures show "Download
// failed" on the page while it still shows.
// Not final: its QML registration derives from it.
class SupportAttachmentViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(SupportAttachmentViewModel)
    Q_PROPERTY(
        app::SupportAttachmentItem attachment READ attachment WRITE setAttachment NOTIFY attachmentChanged REQUIRED)
    Q_PROPERTY(app::SupportChatPageModel *page READ page WRITE setPage NOTIFY pageChanged REQUIRED)
    Q_PROPERTY(QString title READ title NOTIFY attachmentChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY attachmentChanged)
    Q_PROPERTY(int thumbnailWidth READ thumbnailWidth NOTIFY attachmentChanged)
    Q_PROPERTY(int thumbnailHeight READ thumbnailHeight NOTIFY attachmentChanged)
    // The loaded image file; empty while loading or after a failure.
    Q_PROPERTY(QUrl imageSource READ imageSource NOTIFY imageChanged)
    Q_PROPERTY(bool imageFailed READ imageFailed NOTIFY imageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The download's fraction; below 0 while unknown.
    Q_PROPERTY(double progress READ progress NOTIFY busyChanged)

public:
    explicit SupportAttachmentViewModel(QObject *parent = nullptr);
    ~SupportAttachmentViewModel() override;

    [[nodiscard]] SupportAttachmentItem attachment() const { return _attachment; }
    void setAttachment(const SupportAttachmentItem &attachment);
    [[nodiscard]] SupportChatPageModel *page() const { return _page; }
    void setPage(SupportChatPageModel *page);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] int thumbnailWidth() const;
    [[nodiscard]] int thumbnailHeight() const;
    [[nodiscard]] QUrl imageSource() const { return _imageSource; }
    [[nodiscard]] bool imageFailed() const { return _imageFailed; }
    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] double progress() const { return _progress; }

    // The image viewer with the loaded file.
    Q_INVOKABLE void openImage();
    // The video player with the access address.
    Q_INVOKABLE void openVideo();
    Q_INVOKABLE void open();
    Q_INVOKABLE void save();

Q_SIGNALS:
    void attachmentChanged();
    void pageChanged();
    void imageChanged();
    void busyChanged();

private:
    using Self = QPointer<SupportAttachmentViewModel>;

    static QCoro::Task<void> _loadImage(Self self, qint64 generation);
    static QCoro::Task<void> _openImage(Self self);
    static QCoro::Task<void> _openVideo(Self self);
    static QCoro::Task<std::optional<QString>> _download(Self self);
    static QCoro::Task<void> _downloadAndOpen(Self self);
    static QCoro::Task<void> _saveAs(Self self);

    void _startImage();
    void _showFailed(const QString &message);
    // A line on the page's message bar while the page shows.
    void _tell(const QString &text);
    void _setBusy(bool busy, double progress);

    SupportAttachmentItem _attachment;
    QPointer<SupportChatPageModel> _page;
    QUrl _imageSource;
    bool _imageFailed = false;
    bool _imageLoading = false;
    // Tapped while the image was loading: it opens once it has loaded.
    bool _openWhenLoaded = false;
    bool _busy = false;
    double _progress = -1.0;
    qint64 _generation = 0;
    qint64 _loadedId = -1;
};

} // namespace app
