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

SupportVideoPlayerModel::SupportVideoPlayerModel(QObject *parent)
    : QObject(parent),
      _player(makeMediaPlayback({
          .statusChanged = [this](MediaPlayback::Status status) { _onStatus(status); },
          .failed = [this] { _fail(); },
          .playingChanged = [this] { Q_EMIT stateChanged(); },
          .progressChanged = [this] { Q_EMIT progressChanged(); },
      }))
{ }

SupportVideoPlayerModel::~SupportVideoPlayerModel() = default;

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
    if (!_player) {
        _fail();
        return;
    }
    if (!source.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || source.host().isEmpty()) {
        // Only the chat's web addresses are played.
        _player->setSource(QUrl());
        _fail();
        return;
    }
    _player->setSource(source);
    Q_EMIT stateChanged();
}

void SupportVideoPlayerModel::setVideoOutput(QObject *output)
{
    if (_videoOutput == output) {
        return;
    }
    _videoOutput = output;
    if (_player) {
        _player->setVideoOutput(output);
    }
    Q_EMIT videoOutputChanged();
}

bool SupportVideoPlayerModel::playing() const
{
    return _player && _player->playing();
}

QString SupportVideoPlayerModel::positionText() const
{
    return secondsText(_player ? _player->position() : 0);
}

QString SupportVideoPlayerModel::durationText() const
{
    return secondsText(_player ? _player->duration() : 0);
}

double SupportVideoPlayerModel::progress() const
{
    const qint64 duration = _player ? _player->duration() : 0;
    return duration > 0 ? qBound(0.0, double(_player->position()) / double(duration), 1.0) : 0.0;
}

void SupportVideoPlayerModel::_onStatus(MediaPlayback::Status status)
{
    if (status == MediaPlayback::Status::invalid) {
        _fail();
        return;
    }
    if (status == MediaPlayback::Status::loaded && !_failed && (!_ready || _restarting)) {
        _ready = true;
        _restarting = false;
        Q_EMIT stateChanged();
        _player->play();
    }
    if (status == MediaPlayback::Status::ended) {
        Q_EMIT progressChanged();
    }
}

void SupportVideoPlayerModel::_fail()
{
    if (!_failed) {
        _failed = true;
        if (_player) {
            _player->stop();
        }
        Q_EMIT stateChanged();
    }
}

void SupportVideoPlayerModel::toggle()
{
    if (!_ready || _failed) {
        return;
    }
    if (playing()) {
        _player->pause();
        return;
    }
    const qint64 duration = _player->duration();
    if (_player->status() == MediaPlayback::Status::ended || (duration > 0 && _player->position() >= duration)) {
        // The player ends again at once when told to play or to seek after
        // its end: it streams the address again from the start instead.
        _restarting = true;
        _player->setSource(QUrl());
        _player->setSource(_source);
        return;
    }
    _player->play();
}

void SupportVideoPlayerModel::seek(double fraction)
{
    const qint64 duration = _player ? _player->duration() : 0;
    if (_ready && duration > 0) {
        _player->setPosition(qint64(qBound(0.0, fraction, 1.0) * double(duration)));
    }
}

} // namespace app
