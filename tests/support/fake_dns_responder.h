#pragma once

#include <functional>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtNetwork/QUdpSocket>

namespace testing_support {

// The parts of a DNS query a responder needs, read with every length
// checked: the id, the flags and the first question.
struct DnsQuestion
{
    quint16 id = 0;
    quint16 flags = 0;
    QStringList labels;
    quint16 type = 0;
    quint16 qclass = 0;
    // The question's bytes as sent, name, type and class.
    QByteArray questionBytes;
};

// None for anything shorter than its header, a question count of 0, a
// compressed or cut name, or a name longer than DNS allows.
[[nodiscard]] std::optional<DnsQuestion> readDnsQuery(const QByteArray &datagram);
// A reply that repeats the question with the id and, unless `answers` is
// empty, AAAA answers of `addresses` (16 bytes each).
[[nodiscard]] QByteArray dnsReply(const DnsQuestion &question, const QList<QByteArray> &addresses = {});

// A DNS server on UDP at ::1 with scripted replies. Each datagram received
// is recorded; the reply is what `answer` gives for it (nothing when empty).
class FakeDnsResponder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeDnsResponder)

public:
    using Answer = std::function<QByteArray(const QByteArray &query)>;

    FakeDnsResponder();
    ~FakeDnsResponder() override;

    [[nodiscard]] quint16 port() const { return _socket.localPort(); }
    void setAnswer(Answer answer) { _answer = std::move(answer); }
    // Before each reply, this datagram is sent from another port first.
    void setStrayDatagram(QByteArray bytes) { _stray = std::move(bytes); }
    [[nodiscard]] const QList<QByteArray> &received() const { return _received; }

private:
    void _onReadable();

    QUdpSocket _socket;
    QUdpSocket _otherPort;
    Answer _answer;
    QByteArray _stray;
    QList<QByteArray> _received;
};

} // namespace testing_support
