// libFuzzer target: the links another program hands the application: the
// profile address an "install-config" link carries, the link as the log
// shows it, and the line a second instance forwards over the link socket
// (read as it arrives, in two parts cut where the input says).
#include <cstddef>
#include <cstdint>

#include <QtCore/QBuffer>
#include <QtCore/QUrl>

#include "core/link_manager.h"

namespace {

void readLink(const QString &link)
{
    if (const std::optional<QString> address = core::installConfigUrl(link)) {
        // Only a web address with a host is ever handed on.
        const QUrl url(*address, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
            __builtin_trap();
        }
    }
    (void)core::redactLink(link);
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    readLink(QString::fromUtf8(bytes));

    using Line = core::LinkManager::ForwardedLine;
    QByteArray sent;
    QBuffer socket(&sent);
    socket.open(QIODevice::ReadWrite);
    const qsizetype cut = bytes.isEmpty() ? 0 : qsizetype(std::uint8_t(bytes[0])) * bytes.size() / 256;
    for (const QByteArray &part : {bytes.left(cut), bytes.mid(cut)}) {
        const qint64 at = socket.pos();
        socket.seek(sent.size());
        socket.write(part);
        socket.seek(at);
        const Line line = core::LinkManager::readForwardedLine(socket);
        if (line.state == Line::State::whole) {
            if (line.link.size() > core::LinkManager::maxLinkBytes) {
                __builtin_trap();
            }
            readLink(QString::fromUtf8(line.link));
            break;
        }
        if (line.state == Line::State::tooLong) {
            break;
        }
    }
    return 0;
}
