#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

/**
 * The current time from a network time server (SNTP over UDP: one request,
 * one answer), with the device clock when the server does not answer in time.
 *
 *     const QDateTime now = co_await NetworkTime::now(config.timeServer, Delays::networkTime);
 *     const QString stamp = NetworkTime::stamp(now);   // "05032024140709"
 */
class NetworkTime
{
public:
    /** The standard SNTP port. */
    static constexpr quint16 defaultPort = 123;

    /**
     * Asks `server` ("host" or "host:port") once. Nothing when it gives no
     * usable answer within `timeout` (unknown host, no answer, a reply that is
     * not the answer to this request, a server that is not synchronised).
     */
    static QCoro::Task<std::optional<QDateTime>> query(QString server,
                                                       std::chrono::milliseconds timeout);

    /** The server's time, or the device clock when the server gave none. */
    static QCoro::Task<QDateTime> now(QString server, std::chrono::milliseconds timeout);

    /**
     * Fourteen digits of the local time: day, month, year (four digits), hour
     * (0-23), minute, second, each other part with two digits.
     */
    [[nodiscard]] static QString stamp(const QDateTime &moment);

    /** A client request (mode 3, version 4) whose transmit time is `sent`. */
    [[nodiscard]] static QByteArray request(const QDateTime &sent);
    /**
     * The server's transmit time from `reply`, when it is a server answer
     * (mode 4, a stratum from 1 to 15) to the request sent with `request`.
     */
    [[nodiscard]] static std::optional<QDateTime> readReply(const QByteArray &reply,
                                                            const QByteArray &request);
};
