// The media library: the support chat's video player on Qt Multimedia.
#include <memory>

#include <QtMultimedia/QAudioOutput>
#include <QtMultimedia/QMediaPlayer>

#include "media_playback.h"

namespace {

using app::MediaPlayback;

// Statuses that are not listed, such as NoMedia, BufferingMedia and StalledMedia, count as
// loading. A player that goes from LoadedMedia through BufferingMedia to BufferedMedia therefore
// reports loaded, loading, loaded.
MediaPlayback::Status statusOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        return MediaPlayback::Status::loaded;
    case QMediaPlayer::EndOfMedia:
        return MediaPlayback::Status::ended;
    case QMediaPlayer::InvalidMedia:
        return MediaPlayback::Status::invalid;
    default:
        return MediaPlayback::Status::loading;
    }
}

// The sound output is made only for a media that has sound, so a silent clip
// never reaches for an audio device.
class QtMediaPlayback final : public MediaPlayback
{
public:
    // The handlers are connected before a source can be set, so nothing the first setSource causes
    // is missed. They call the callbacks without testing them, and an empty std::function throws
    // when called, so the maker must fill all four.
    explicit QtMediaPlayback(Events events) : _events(std::move(events))
    {
        QObject::connect(&_player, &QMediaPlayer::hasAudioChanged, &_player, [this](bool hasAudio) {
            // Once made, the output stays for later sources: the test on _audio keeps a second
            // media with sound from replacing it.
            if (hasAudio && !_audio) {
                _audio = std::make_unique<QAudioOutput>();
                _player.setAudioOutput(_audio.get());
            }
        });
        QObject::connect(&_player, &QMediaPlayer::mediaStatusChanged, &_player,
                         [this](QMediaPlayer::MediaStatus status) { _events.statusChanged(statusOf(status)); });
        QObject::connect(&_player, &QMediaPlayer::errorOccurred, &_player, [this](QMediaPlayer::Error error) {
            if (error != QMediaPlayer::NoError) {
                _events.failed();
            }
        });
        QObject::connect(&_player, &QMediaPlayer::playbackStateChanged, &_player, [this] { _events.playingChanged(); });
        // Position and duration share one callback, so its receiver reads both values again.
        QObject::connect(&_player, &QMediaPlayer::positionChanged, &_player, [this] { _events.progressChanged(); });
        QObject::connect(&_player, &QMediaPlayer::durationChanged, &_player, [this] { _events.progressChanged(); });
    }
    ~QtMediaPlayback() override
    {
        // The handlers go first, so that the state change stop() causes no longer reaches _events.
        // The player then lets go of the sound output, because _audio is declared after _player
        // and is destroyed before it.
        _player.disconnect(&_player);
        _player.stop();
        _player.setAudioOutput(nullptr);
    }
    QtMediaPlayback(const QtMediaPlayback &) = delete;
    QtMediaPlayback &operator=(const QtMediaPlayback &) = delete;
    QtMediaPlayback(QtMediaPlayback &&) = delete;
    QtMediaPlayback &operator=(QtMediaPlayback &&) = delete;

    void setSource(const QUrl &source) override { _player.setSource(source); }
    void setVideoOutput(QObject *output) override { _player.setVideoOutput(output); }
    void play() override { _player.play(); }
    void pause() override { _player.pause(); }
    void stop() override { _player.stop(); }
    void setPosition(qint64 milliseconds) override { _player.setPosition(milliseconds); }
    [[nodiscard]] bool playing() const override { return _player.playbackState() == QMediaPlayer::PlayingState; }
    [[nodiscard]] Status status() const override { return statusOf(_player.mediaStatus()); }
    [[nodiscard]] qint64 position() const override { return _player.position(); }
    [[nodiscard]] qint64 duration() const override { return _player.duration(); }

private:
    // Declared before the player, so the callbacks outlive it during destruction.
    Events _events;
    QMediaPlayer _player;
    std::unique_ptr<QAudioOutput> _audio;
};

} // namespace

// The entry the App library looks up (createMediaPlaybackSymbol).
extern "C" Q_DECL_EXPORT MediaPlayback *qelCreateMediaPlayback(const MediaPlayback::Events *events)
{
    // The events are copied, so the caller's struct need only last for this call; the pointer must
    // not be null. The caller owns the returned player.
    return new QtMediaPlayback(*events);
}
