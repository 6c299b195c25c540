/*
 * Asks an NTP server for the time over UDP. query sends one request stamped with the local clock
 * and waits for a valid reply until the deadline; readReply accepts only a packet that repeats
 * that stamp, so the request is kept until the reply has been checked. now wraps query and falls
 * back to the device's clock when there is no answer, so its caller cannot tell which of the two
 * it got.
 */
#include "networktime.h"

#include "core/logging.h"

#include <QCoroAbstractSocket>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

namespace {

constexpr int kPacketSize = 48;
constexpr int kTransmitOffset = 40;
constexpr int kOriginateOffset = 24;
/** Seconds from 1900-01-01 (the protocol's era) to 1970-01-01. */
constexpr qint64 kEraOffset = 2208988800LL;

void writeTimestamp(QByteArray &packet, int offset, const QDateTime &moment)
{
    const qint64 ms = moment.toMSecsSinceEpoch();
    const auto seconds = static_cast<quint32>(ms / 1000 + kEraOffset);
    // The fraction counts units of 1/2^32 second: 500 ms becomes 500 * 2^32 / 1000 = 0x80000000.
    // The shift needs 64 bits.
    const auto fraction = static_cast<quint32>((static_cast<quint64>(ms % 1000) << 32) / 1000);
    qToBigEndian(seconds, packet.data() + offset);
    qToBigEndian(fraction, packet.data() + offset + 4);
}

QDateTime readTimestamp(const QByteArray &packet, int offset)
{
    const auto seconds = qFromBigEndian<quint32>(packet.constData() + offset);
    const auto fraction = qFromBigEndian<quint32>(packet.constData() + offset + 4);
    // Era 0 (until 2036) is assumed for times after 1968; later values wrap into era 1.
    qint64 unixSeconds = static_cast<qint64>(seconds) - kEraOffset;
    // A clear top bit means the 32-bit counter has wrapped, so 2^32 seconds are added: a value of
    // 0 becomes 4294967296 - 2208988800 = 2085978496, which lies in 2036.
    if (seconds < 0x80000000U)
        unixSeconds += 0x100000000LL;
    const qint64 ms =
        unixSeconds * 1000 + static_cast<qint64>((static_cast<quint64>(fraction) * 1000) >> 32);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

std::chrono::milliseconds left(const QDeadlineTimer &deadline)
{
    return std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
}

} // namespace

QByteArray NetworkTime::request(const QDateTime &sent)
{
    QByteArray packet(kPacketSize, '\0');
    packet[0] = static_cast<char>(0x23); // no leap warning, version 4, mode 3 (client)
    writeTimestamp(packet, kTransmitOffset, sent);
    return packet;
}

std::optional<QDateTime> NetworkTime::readReply(const QByteArray &reply, const QByteArray &request)
{
    if (reply.size() < kPacketSize || request.size() < kPacketSize)
        return std::nullopt;
    const auto first = static_cast<quint8>(reply.at(0));
    const int mode = first & 0x7;
    const int leap = first >> 6;
    const auto stratum = static_cast<quint8>(reply.at(1));
    // Mode 4 is a server's answer, leap 3 marks an unsynchronised clock, and stratum 0 carries no
    // usable time. A first byte of 0x24 gives mode 4 and leap 0 and passes; 0xE4 gives leap 3 and
    // is refused.
    if (mode != 4 || leap == 3 || stratum == 0 || stratum > 15)
        return std::nullopt;
    // The answer names our request's transmit time as its origin.
    if (reply.mid(kOriginateOffset, 8) != request.mid(kTransmitOffset, 8))
        return std::nullopt;
    // Zero seconds counts as a missing time here; readTimestamp would turn it into a moment in
    // 2036.
    if (qFromBigEndian<quint32>(reply.constData() + kTransmitOffset) == 0)
        return std::nullopt;
    return readTimestamp(reply, kTransmitOffset);
}

QCoro::Task<std::optional<QDateTime>> NetworkTime::query(QString server,
                                                         std::chrono::milliseconds timeout)
{
    // "host", "host:port", "[v6 address]:port" or a bare v6 address.
    QString host = server.trimmed();
    QString portText;
    if (host.startsWith(QLatin1Char('['))) {
        // For "[::1]:123" the bracket closes at index 4, so the port text is "123" and the host
        // the three characters "::1".
        const auto close = host.indexOf(QLatin1Char(']'));
        if (close < 0)
            co_return std::nullopt;
        if (host.mid(close + 1).startsWith(QLatin1Char(':')))
            portText = host.mid(close + 2);
        host = host.mid(1, close - 1);
    } else if (host.count(QLatin1Char(':')) == 1) {
        // Exactly one colon separates a port. A bare v6 address has at least two and is kept
        // whole.
        portText = host.section(QLatin1Char(':'), 1);
        host = host.section(QLatin1Char(':'), 0, 0);
    }
    quint16 port = defaultPort;
    // An empty port text, as in "host:", keeps the default port.
    if (!portText.isEmpty()) {
        bool ok = false;
        const uint parsed = portText.toUInt(&ok);
        if (!ok || parsed == 0 || parsed > 65535)
            co_return std::nullopt;
        port = static_cast<quint16>(parsed);
    }
    if (host.isEmpty())
        co_return std::nullopt;

    // One deadline covers both connecting and waiting, so a slow connection leaves less time for
    // the answer.
    const QDeadlineTimer deadline(timeout);
    QUdpSocket socket;
    socket.connectToHost(host, port);
    const bool connected = co_await qCoro(socket).waitForConnected(left(deadline));
    if (!connected) {
        qCDebug(lcPlatform) << "network time: no route to" << server << socket.errorString();
        co_return std::nullopt;
    }
    const QByteArray sent = request(QDateTime::currentDateTimeUtc());
    if (socket.write(sent) != sent.size())
        co_return std::nullopt;
    // Woken by an answer, by an error (a refused port reports itself as one), or at the deadline.
    QTimer wake;
    wake.setSingleShot(true);
    // Restarting the timer at 0 turns an answer or an error into the same timeout that the loop
    // awaits.
    QObject::connect(&socket, &QUdpSocket::readyRead, &wake, [&wake] { wake.start(0); });
    QObject::connect(&socket, &QUdpSocket::errorOccurred, &wake, [&wake] { wake.start(0); });
    while (!deadline.hasExpired()) {
        wake.start(left(deadline));
        co_await qCoro(&wake, &QTimer::timeout);
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram();
            // A packet that fails the check is dropped, and the loop waits on for the rest of the
            // time.
            if (auto time = readReply(datagram.data(), sent))
                co_return time;
        }
        // After a refusal the wait ends early; other socket errors only wake the loop, which then
        // waits again.
        if (socket.error() == QAbstractSocket::ConnectionRefusedError)
            break;
    }
    qCDebug(lcPlatform) << "network time: no answer from" << server;
    co_return std::nullopt;
}

QCoro::Task<QDateTime> NetworkTime::now(QString server, std::chrono::milliseconds timeout)
{
    const auto time = co_await query(std::move(server), timeout);
    if (time)
        co_return time->toLocalTime();
    co_return QDateTime::currentDateTime();
}

QString NetworkTime::stamp(const QDateTime &moment)
{
    // Always local time with the day first, so stamps do not sort by time as text.
    return moment.toLocalTime().toString(QStringLiteral("ddMMyyyyHHmmss"));
}
