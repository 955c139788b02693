/*
 * Plays a DNS server on the IPv6 loopback address, with helpers that take a query apart and build
 * its reply. The socket handler records each datagram and hands its raw bytes to the scripted
 * answer function, which can use readDnsQuery and dnsReply to form what is sent back. The handler
 * sends those bytes unchecked, so a script can also return a malformed reply.
 */
#include "fake_dns_responder.h"

#include <QtNetwork/QNetworkDatagram>

namespace testing_support {

namespace {

constexpr qsizetype headerBytes = 12;
constexpr qsizetype maxNameBytes = 255;
constexpr int maxLabelBytes = 63;

// Reads big-endian, the byte order of DNS: 0x01 0x02 gives 258. The caller makes sure that at + 1
// is inside the datagram.
quint16 word(const QByteArray &bytes, qsizetype at)
{
    return static_cast<quint16>((static_cast<quint8>(bytes[at]) << 8) | static_cast<quint8>(bytes[at + 1]));
}

void appendWord(QByteArray &bytes, quint16 value)
{
    bytes.append(static_cast<char>(value >> 8));
    bytes.append(static_cast<char>(value & 0xFF));
}

} // namespace

std::optional<DnsQuestion> readDnsQuery(const QByteArray &datagram)
{
    // The size test comes first and keeps the header reads below in bounds.
    if (datagram.size() < headerBytes || word(datagram, 4) == 0) {
        return std::nullopt;
    }
    DnsQuestion question;
    question.id = word(datagram, 0);
    question.flags = word(datagram, 2);
    qsizetype at = headerBytes;
    qsizetype nameBytes = 0;
    for (;;) {
        if (at >= datagram.size()) {
            return std::nullopt;
        }
        const auto length = static_cast<quint8>(datagram[at]);
        if (length == 0) {
            ++at;
            break;
        }
        // A pointer in a query is refused, which also rules out loops.
        if (length > maxLabelBytes || at + 1 + length > datagram.size()) {
            return std::nullopt;
        }
        nameBytes += 1 + length;
        if (nameBytes > maxNameBytes) {
            return std::nullopt;
        }
        question.labels.append(QString::fromLatin1(datagram.mid(at + 1, length)));
        at += 1 + length;
    }
    // Here `at` is just past the zero that closes the name; type and class take four more bytes.
    if (at + 4 > datagram.size()) {
        return std::nullopt;
    }
    question.type = word(datagram, at);
    question.qclass = word(datagram, at + 2);
    // For the name "a.b" the name takes 5 bytes, so `at` is 17 and 9 bytes are kept.
    question.questionBytes = datagram.mid(headerBytes, at + 4 - headerBytes);
    return question;
}

QByteArray dnsReply(const DnsQuestion &question, const QList<QByteArray> &addresses)
{
    QByteArray reply;
    appendWord(reply, question.id);
    appendWord(reply, 0x8180); // a response, recursion desired and available, no error
    appendWord(reply, 1);
    appendWord(reply, static_cast<quint16>(addresses.size()));
    appendWord(reply, 0);
    appendWord(reply, 0);
    reply += question.questionBytes;
    for (const QByteArray &address : addresses) {
        // The two top bits mark a pointer and the rest is offset 12, where the question starts
        // right after the header.
        appendWord(reply, 0xC00C); // the name of the question
        appendWord(reply, 28); // AAAA
        appendWord(reply, 1);
        // The length is given because the literal starts with zero bytes, which would end a plain
        // C string.
        reply += QByteArray("\0\0\0\x3c", 4);
        appendWord(reply, static_cast<quint16>(address.size()));
        reply += address;
    }
    return reply;
}

FakeDnsResponder::FakeDnsResponder()
{
    _socket.bind(QHostAddress::LocalHostIPv6, 0);
    _otherPort.bind(QHostAddress::LocalHostIPv6, 0);
    connect(&_socket, &QUdpSocket::readyRead, this, &FakeDnsResponder::_onReadable);
}

FakeDnsResponder::~FakeDnsResponder() = default;

void FakeDnsResponder::_onReadable()
{
    // Drains the queue, since readyRead is not emitted again while a datagram is left unread.
    while (_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = _socket.receiveDatagram();
        _received.append(datagram.data());
        const QByteArray reply = _answer ? _answer(datagram.data()) : QByteArray();
        // The stray datagram goes out even when there is no reply to follow it.
        if (!_stray.isEmpty()) {
            _otherPort.writeDatagram(_stray, datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
        }
        if (!reply.isEmpty()) {
            _socket.writeDatagram(reply, datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
        }
    }
}

} // namespace testing_support
