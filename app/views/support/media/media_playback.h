#pragma once

#include <functional>
#include <memory>

#include <QtCore/QUrl>

class QObject;

namespace app {

// The media player behind the support chat's video player. It lives in a
// library of its own, loaded when the first video is opened: the media
// framework and the sound system it brings are not mapped before.
//
// The interface holds no Qt meta-object and nothing of the App library, so
// that the media library needs nothing of it either.
class MediaPlayback
{
public:
    enum class Status {
        loading,
        loaded,
        ended,
        invalid,
    };

    // What the player reports; every callback runs on the thread that made it.
    struct Events
    {
        std::function<void(Status)> statusChanged;
        std::function<void()> failed;
        std::function<void()> playingChanged;
        std::function<void()> progressChanged;
    };

    MediaPlayback() = default;
    virtual ~MediaPlayback() = default;
    MediaPlayback(const MediaPlayback &) = delete;
    MediaPlayback &operator=(const MediaPlayback &) = delete;
    MediaPlayback(MediaPlayback &&) = delete;
    MediaPlayback &operator=(MediaPlayback &&) = delete;

    virtual void setSource(const QUrl &source) = 0;
    // The QML VideoOutput the frames go to.
    virtual void setVideoOutput(QObject *output) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setPosition(qint64 milliseconds) = 0;
    [[nodiscard]] virtual bool playing() const = 0;
    [[nodiscard]] virtual Status status() const = 0;
    [[nodiscard]] virtual qint64 position() const = 0;
    [[nodiscard]] virtual qint64 duration() const = 0;
};

// The entry point of the media library, found by this name.
using CreateMediaPlayback = MediaPlayback *(*)(const MediaPlayback::Events *events);
inline constexpr char createMediaPlaybackSymbol[] = "qelCreateMediaPlayback";

// A player from the media library (loaded on the first call, next to the App
// library); none when the library cannot be loaded.
[[nodiscard]] std::unique_ptr<MediaPlayback> makeMediaPlayback(MediaPlayback::Events events);

} // namespace app
