#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include "common/process_instance.h"

class QIODevice;
class QLocalServer;
class QLocalSocket;

namespace core {

// The host of the links that add a profile.
inline const QString installConfigHost = QStringLiteral("install-config");

// The "url" of an "install-config" link (any scheme), or none: another
// host, no "url" parameter, or an address that is not http or https with a
// host (so no link can make the application read a local file).
[[nodiscard]] std::optional<QString> installConfigUrl(const QString &link);

// The link as the log shows it: its query and fragment replaced by "<redacted>".
[[nodiscard]] QString redactLink(const QString &link);

// The deep links of the application. The process that holds the
// single-instance lock serves a local socket beside it; a second instance
// started with a link hands the link over that socket and ends (forward).
// Only a peer of the same user is heard, and one message is one line of at
// most maxLinkBytes; a longer one is dropped whole. The socket is served as
// soon as the lock is held, so a link sent while the first instance still
// starts waits for it.
//
// A link longer than maxLinkBytes is refused wherever it arrives (the start
// argument, a second instance, which sends a notice of it instead, or an
// over-long message on the socket): the refusal listener hears of it, so
// that the user is told; a refusal before that listener exists waits for it.
//
// The first instance passes every link it gets (its own start argument or a
// forwarded one) to the listener registered with initAppLinksListen: the
// "url" of an "install-config" link; other links are logged and dropped.
// Links that arrive before a listener exists wait for it (the newest few).
class LinkManager final : public QObject, public common::ProcessInstance<LinkManager>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkManager)

public:
    static constexpr qsizetype maxLinkBytes = 8192;
    static constexpr std::size_t maxWaitingLinks = 4;

    explicit LinkManager(QObject *parent = nullptr);
    ~LinkManager() override;

    // Serves the socket at `socketPath` (a stale file there is removed: the
    // caller holds the lock). False when it cannot be served.
    bool listen(const QString &socketPath);
    [[nodiscard]] QString socketPath() const;

    // Logs "initAppLinksListen", drops an earlier listener and hands it the
    // links that waited.
    void initAppLinksListen(std::function<void(const QString &url)> callback);
    // Drops the listener.
    void destroy();
    // Called once per refused link; a refusal that came before is reported
    // at once.
    void setOnRefused(std::function<void()> callback);
    // Called with every message from another instance, before its link is
    // handled (the window comes forward); an empty message only does this.
    void setOnForwarded(std::function<void()> callback) { _onForwarded = std::move(callback); }

    // One incoming link.
    void handleLink(const QString &link);

    // The second instance's side: sends the link (empty: only come forward)
    // and waits until it is written. False when nobody serves the socket or
    // the link is too long to send (it is never cut).
    static bool forward(const QString &socketPath, const QString &link,
                        std::chrono::milliseconds timeout = std::chrono::seconds(3));
    // The second instance's side for a link too long to send: tells the
    // running instance that a link was refused (it also comes forward).
    static bool forwardRefusal(const QString &socketPath, std::chrono::milliseconds timeout = std::chrono::seconds(3));

    // More than maxLinkBytes of UTF-8: no instance takes it.
    [[nodiscard]] static bool isTooLong(const QString &link);
    // What a forwarding peer sent so far: its line once it is whole (the
    // link, trimmed; empty only asks the window forward), nothing while it
    // is unfinished, or a message longer than maxLinkBytes.
    struct ForwardedLine
    {
        enum class State {
            unfinished,
            tooLong,
            whole
        };
        State state = State::unfinished;
        QByteArray link;
    };
    [[nodiscard]] static ForwardedLine readForwardedLine(QIODevice &device);

    // The socket beside the lock of a home directory: in the private
    // directory, named after the home directory so that two homes never meet.
    [[nodiscard]] static QString socketPathFor(const QString &privateDir, const QString &homeDir);

    // Nothing installed: the process ends naming the link manager.
    [[nodiscard]] static LinkManager &fallbackInstance();

private:
    void _accept();
    void _read(QLocalSocket *socket);
    void _refuse();
    static bool _send(const QString &socketPath, const QByteArray &message, std::chrono::milliseconds timeout);

    QLocalServer *_server = nullptr;
    std::function<void(const QString &)> _callback;
    std::function<void()> _onForwarded;
    std::function<void()> _onRefused;
    bool _refusedWaiting = false;
    std::deque<QString> _waiting;
};

} // namespace core
