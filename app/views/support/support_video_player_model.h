#pragma once

#include <memory>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include "media/media_playback.h"

namespace app {

// The video player of the support chat: streams an http or https address
// (anything else fails at once) into the VideoOutput the page hands in,
// starts playing once the media is loaded, and turns any player error into
// failed. Playing at the end starts again from the beginning. The sound
// output is made only for a video that has sound, so a silent clip never
// reaches for an audio device. Without the media library every video
// fails.
// Not final: its QML registration derives from it.
class SupportVideoPlayerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(SupportVideoPlayerModel)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged REQUIRED)
    // The QML VideoOutput the frames go to.
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    // Position and duration as "m:ss", and the position as a fraction.
    Q_PROPERTY(QString positionText READ positionText NOTIFY progressChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY progressChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    explicit SupportVideoPlayerModel(QObject *parent = nullptr);
    ~SupportVideoPlayerModel() override;

    [[nodiscard]] QUrl source() const { return _source; }
    void setSource(const QUrl &source);
    [[nodiscard]] QObject *videoOutput() const { return _videoOutput; }
    void setVideoOutput(QObject *output);
    [[nodiscard]] bool ready() const { return _ready; }
    [[nodiscard]] bool failed() const { return _failed; }
    [[nodiscard]] bool playing() const;
    [[nodiscard]] QString positionText() const;
    [[nodiscard]] QString durationText() const;
    [[nodiscard]] double progress() const;

    // Pauses while playing; otherwise plays, from the start when at the end.
    Q_INVOKABLE void toggle();
    // Moves to a fraction of the duration.
    Q_INVOKABLE void seek(double fraction);

Q_SIGNALS:
    void sourceChanged();
    void videoOutputChanged();
    void stateChanged();
    void progressChanged();

private:
    void _onStatus(MediaPlayback::Status status);
    void _fail();

    std::unique_ptr<MediaPlayback> _player;
    QUrl _source;
    QPointer<QObject> _videoOutput;
    bool _ready = false;
    bool _failed = false;
    // Loading the address again to play it from the start.
    bool _restarting = false;
};

} // namespace app
