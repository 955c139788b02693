/*
 * Finds, starts and quits a browser through the host's channel, and checks beforehand that a local
 * SOCKS5 proxy answers. A launch runs the port check, then the probe, and only a `ready` proxy
 * lets the call go out to the host; discovering and quitting ask the host directly. In the probe
 * the socket's signals and the timer all end in one completer, which the coroutine awaits. Host
 * replies are checked for success and for the value's type, and anything unexpected becomes an
 * ordinary result.
 */
#include "proxy_browser_service.h"

#include <exception>
#include <memory>

#include <QtCore/QByteArray>
#include <QtCore/QVariantMap>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>

#include "common/common_print.h"
#include "common/future_ext.h"
#include "common/host_channels.h"

using namespace Qt::StringLiterals;

namespace plugins {

namespace {

namespace names = common::host_channels;

// The version and the first method go out in the `char` greeting. The other two methods are only
// compared with reply bytes, and 255 would not fit a signed `char`.
constexpr char socksVersion = 5;
constexpr char methodNoAuthentication = 0;
constexpr unsigned char methodUsernamePassword = 2;
constexpr unsigned char methodNoneAcceptable = 255;

// Needs at least two bytes, which the probe's read handler waits for. The casts to unsigned matter
// for the byte 0xFF: as a signed `char` it would be -1 and never equal 255. So 05 FF gives
// `authenticationRequired`, and 04 00 gives `unavailable` whatever its second byte.
ProxyBrowserReadiness readinessOf(const QByteArray &reply)
{
    const auto version = static_cast<unsigned char>(reply.at(0));
    const auto method = static_cast<unsigned char>(reply.at(1));
    if (version != socksVersion) {
        return ProxyBrowserReadiness::unavailable;
    }
    if (method == methodNoAuthentication) {
        return ProxyBrowserReadiness::ready;
    }
    // 255 means the proxy took none of the offered methods. As only "no authentication" is
    // offered, that counts as a wish for credentials.
    if (method == methodUsernamePassword || method == methodNoneAcceptable) {
        return ProxyBrowserReadiness::authenticationRequired;
    }
    return ProxyBrowserReadiness::unavailable;
}

} // namespace

ProxyBrowser ProxyBrowser::chrome()
{
    return {ProxyBrowserKind::chrome, u"Google Chrome"_s};
}

ProxyBrowser ProxyBrowser::edge()
{
    return {ProxyBrowserKind::edge, u"Microsoft Edge"_s};
}

ProxyBrowser ProxyBrowser::of(ProxyBrowserKind kind)
{
    return kind == ProxyBrowserKind::edge ? edge() : chrome();
}

QCoro::Task<ProxyBrowserReadiness> probeProxyBrowserSocks(int port, common::Duration timeout)
{
    if (!isTcpPort(port)) {
        co_return ProxyBrowserReadiness::unavailable;
    }
    // The socket lives on until its own signals are done with it.
    std::unique_ptr<QTcpSocket, void (*)(QTcpSocket *)> socket(new QTcpSocket, [](QTcpSocket *done) {
        // Signals are cut before `abort`, which can itself emit `disconnected`. The socket is
        // declared first and so destroyed last, when `received` and `deadline`, which the handlers
        // use by reference, are already gone.
        done->disconnect();
        done->abort();
        done->deleteLater();
    });
    common::Completer<ProxyBrowserReadiness> outcome;
    QByteArray received;
    // Copies of a completer share its state.
    const auto giveUp = [outcome] {
        common::Completer<ProxyBrowserReadiness> done = outcome;
        done.complete(ProxyBrowserReadiness::unavailable);
    };
    common::Timer deadline = common::scheduler().singleShot(timeout, giveUp);

    QTcpSocket *raw = socket.get();
    // `deadline` is captured by reference so that the timer started here is the one cancelled at
    // the end. With a time-out of 2 s the probe can take nearly 4 s: up to 2 s to connect and 2 s
    // more for the reply.
    QObject::connect(raw, &QTcpSocket::connected, raw, [raw, &deadline, timeout, giveUp] {
        // The reply gets its own time.
        deadline->cancel();
        deadline = common::scheduler().singleShot(timeout, giveUp);
        // Three bytes, 05 01 00: the version, a count of one method, and that method.
        const char greeting[] = {socksVersion, 1, methodNoAuthentication};
        raw->write(greeting, sizeof greeting);
        raw->flush();
    });
    QObject::connect(raw, &QTcpSocket::readyRead, raw, [raw, &received, outcome] {
        // TCP may deliver the two bytes separately, so they are collected: after a lone 05 nothing
        // is decided until the next byte, the end of the connection or the deadline.
        received += raw->readAll();
        if (received.size() >= 2) {
            common::Completer<ProxyBrowserReadiness> done = outcome;
            done.complete(readinessOf(received));
        }
    });
    // A refused connection or an early close ends the wait at once instead of running into the
    // deadline.
    QObject::connect(raw, &QTcpSocket::errorOccurred, raw, giveUp);
    QObject::connect(raw, &QTcpSocket::disconnected, raw, giveUp);
    raw->connectToHost(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port));

    const ProxyBrowserReadiness readiness = co_await outcome.future();
    deadline->cancel();
    co_return readiness;
}

ChannelProxyBrowserService::ChannelProxyBrowserService(common::BinaryMessenger *messenger, ProxyBrowserProbe probe)
    : _channel(names::proxyBrowser, messenger), _probeSocks(std::move(probe))
{ }

QCoro::Task<std::optional<ProxyBrowser>> ChannelProxyBrowserService::discover()
{
    auto call = _channel.invokeMethod(names::proxyBrowserDiscover);
    const common::MethodResult reply = co_await std::move(call);
    if (!reply.isSuccess()) {
        co_return std::nullopt;
    }
    const QVariant kind = reply.value.toMap().value(names::proxyBrowserKindKey);
    // A missing key gives an invalid variant, which fails this check too and counts as no browser.
    if (kind.typeId() != QMetaType::QString) {
        co_return std::nullopt;
    }
    const std::optional<ProxyBrowserKind> known = enumFromName<ProxyBrowserKind>(kind.toString());
    if (!known) {
        co_return std::nullopt;
    }
    co_return ProxyBrowser::of(*known);
}

// Turns an exception from either probe into `unavailable`, so `launch` has just the three
// readiness values to handle. The `co_await` has to stay inside the `try`, since a task's
// exception surfaces where it is awaited.
QCoro::Task<ProxyBrowserReadiness> ChannelProxyBrowserService::_probe(int port)
{
    try {
        if (_probeSocks) {
            auto probe = _probeSocks(port, proxyBrowserProbeTimeout);
            co_return co_await std::move(probe);
        }
        auto probe = probeProxyBrowserSocks(port, proxyBrowserProbeTimeout);
        co_return co_await std::move(probe);
    } catch (const std::exception &error) {
        common::commonPrint().log(u"proxy browser probe failed: "_s + QString::fromUtf8(error.what()),
                                  LogLevel::warning);
    }
    co_return ProxyBrowserReadiness::unavailable;
}

QCoro::Task<ProxyBrowserLaunchResult> ChannelProxyBrowserService::launch(ProxyBrowser browser, int port)
{
    // Checked here as well as in the built-in probe, because an injected probe need not check the
    // port itself.
    if (!isTcpPort(port)) {
        co_return ProxyBrowserLaunchResult::proxyUnavailable;
    }
    auto probe = _probe(port);
    switch (co_await std::move(probe)) {
    case ProxyBrowserReadiness::ready:
        break;
    case ProxyBrowserReadiness::authenticationRequired:
        co_return ProxyBrowserLaunchResult::proxyAuthenticationRequired;
    case ProxyBrowserReadiness::unavailable:
        co_return ProxyBrowserLaunchResult::proxyUnavailable;
    }
    const QVariantMap arguments{{names::proxyBrowserKindKey, enumName(browser.kind)},
                                {names::proxyBrowserPortKey, port}};
    auto call = _channel.invokeMethod(names::proxyBrowserLaunch, arguments);
    const common::MethodResult reply = co_await std::move(call);
    // Only an error reply is logged. Any other reply without success gives `unavailable` below
    // with no log line.
    if (reply.isError()) {
        common::commonPrint().log(u"proxy browser launch failed: "_s + reply.code + u" "_s + reply.message,
                                  LogLevel::warning);
    }
    if (!reply.isSuccess() || reply.value.typeId() != QMetaType::QString) {
        co_return ProxyBrowserLaunchResult::unavailable;
    }
    const QString text = reply.value.toString();
    if (text == names::proxyBrowserLaunched) {
        co_return ProxyBrowserLaunchResult::launched;
    }
    if (text == names::proxyBrowserNeedsRestart) {
        co_return ProxyBrowserLaunchResult::needsRestart;
    }
    co_return ProxyBrowserLaunchResult::unavailable;
}

QCoro::Task<bool> ChannelProxyBrowserService::quit(ProxyBrowser browser)
{
    auto call = _channel.invokeMethod(names::proxyBrowserQuit,
                                      QVariantMap{{names::proxyBrowserKindKey, enumName(browser.kind)}});
    const common::MethodResult reply = co_await std::move(call);
    // Only a real boolean true counts; a text or number that would convert to true gives false.
    co_return reply.isSuccess() && reply.value.typeId() == QMetaType::Bool &&reply.value.toBool();
}

ProxyBrowserService &ProxyBrowserService::fallbackInstance()
{
    static ChannelProxyBrowserService hostService;
    return hostService;
}

} // namespace plugins
