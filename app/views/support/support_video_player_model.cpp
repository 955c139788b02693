#include "support_video_player_model.h"

#include "pannel/support/support_file_actions.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

// Whole seconds, to the nearest: a clip of 1.98 s reads "0:02".
QString secondsText(qint64 milliseconds)
{
    return pannel::support::formatAttachmentDuration(double((qMax<qint64>(milliseconds, 0) + 500) / 1000))
        .value_or(u"0:00"_s);
}

} // namespace

SupportVideoPlayerModel::SupportVideoPlayerModel(QObject *parent) : QObject(parent)
{
    connect(&_player, &QMediaPlayer::hasAudioChanged, this, [this](bool hasAudio) {
        if (hasAudio && !_audio) {
            _audio = std::make_unique<QAudioOutput>();
            _player.setAudioOutput(_audio.get());
        }
    });
    connect(&_player, &QMediaPlayer::mediaStatusChanged, this, &SupportVideoPlayerModel::_onStatus);
    connect(&_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError) {
            _fail();
        }
    });
    connect(&_player, &QMediaPlayer::playbackStateChanged, this, &SupportVideoPlayerModel::stateChanged);
    connect(&_player, &QMediaPlayer::positionChanged, this, &SupportVideoPlayerModel::progressChanged);
    connect(&_player, &QMediaPlayer::durationChanged, this, &SupportVideoPlayerModel::progressChanged);
}

SupportVideoPlayerModel::~SupportVideoPlayerModel()
{
    _player.disconnect(this);
    _player.stop();
    _player.setAudioOutput(nullptr);
}

void SupportVideoPlayerModel::setSource(const QUrl &source)
{
    if (_source == source) {
        return;
    }
    _source = source;
    Q_EMIT sourceChanged();
    _ready = false;
    _failed = false;
    _restarting = false;
    const QString scheme = source.scheme().toLower();
    if (!source.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || source.host().isEmpty()) {
        // Only the chat's web addresses are played.
        _player.setSource(QUrl());
        _fail();
        return;
    }
    _player.setSource(source);
    Q_EMIT stateChanged();
}

void SupportVideoPlayerModel::setVideoOutput(QObject *output)
{
    if (_videoOutput == output) {
        return;
    }
    _videoOutput = output;
    _player.setVideoOutput(output);
    Q_EMIT videoOutputChanged();
}

bool SupportVideoPlayerModel::playing() const
{
    return _player.playbackState() == QMediaPlayer::PlayingState;
}

QString SupportVideoPlayerModel::positionText() const
{
    return secondsText(_player.position());
}

QString SupportVideoPlayerModel::durationText() const
{
    return secondsText(_player.duration());
}

double SupportVideoPlayerModel::progress() const
{
    const qint64 duration = _player.duration();
    return duration > 0 ? qBound(0.0, double(_player.position()) / double(duration), 1.0) : 0.0;
}

void SupportVideoPlayerModel::_onStatus(QMediaPlayer::MediaStatus status)
{
    if (status == QMediaPlayer::InvalidMedia) {
        _fail();
        return;
    }
    const bool loaded = status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia;
    if (loaded && !_failed && (!_ready || _restarting)) {
        _ready = true;
        _restarting = false;
        Q_EMIT stateChanged();
        _player.play();
    }
    if (status == QMediaPlayer::EndOfMedia) {
        Q_EMIT progressChanged();
    }
}

void SupportVideoPlayerModel::_fail()
{
    if (!_failed) {
        _failed = true;
        _player.stop();
        Q_EMIT stateChanged();
    }
}

void SupportVideoPlayerModel::toggle()
{
    if (!_ready || _failed) {
        return;
    }
    if (playing()) {
        _player.pause();
        return;
    }
    const qint64 duration = _player.duration();
    if (_player.mediaStatus() == QMediaPlayer::EndOfMedia || (duration > 0 && _player.position() >= duration)) {
        // The player ends again at once when told to play or to seek after
        // its end: it streams the address again from the start instead.
        _restarting = true;
        _player.setSource(QUrl());
        _player.setSource(_source);
        return;
    }
    _player.play();
}

void SupportVideoPlayerModel::seek(double fraction)
{
    const qint64 duration = _player.duration();
    if (_ready && duration > 0) {
        _player.setPosition(qint64(qBound(0.0, fraction, 1.0) * double(duration)));
    }
}

} // namespace app
