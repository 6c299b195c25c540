#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <chrono>

class QTcpSocket;

/**
 * A loopback TCP proxy between the client and a real server that spoils
 * chosen exchanges, to prove what the client and server do when an answer
 * goes missing.
 *
 *     FaultProxy proxy(server.origin());
 *     proxy.listen();
 *     app.config().backendOrigin = proxy.origin();
 *     proxy.arm("POST /api/v1/salesOrder/new", FaultProxy::Fault::DropAnswer);
 *     ... the save reaches the server, which stores it; its answer never arrives ...
 *     proxy.disarm();
 *
 * A request is recognised by the start of its request line ("POST
 * /api/v1/salesOrder/new"); the fault applies to every matching request
 * while armed (the client's network stack may resend once on its own). It
 * runs on the event loop of the thread that made it, like the client.
 */
class FaultProxy final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FaultProxy)

public:
    enum class Fault {
        None,
        /** The server handles the request; its answer is thrown away and the connection closed. */
        DropAnswer,
        /** The answer is held back for `delay`, then passed on (past the client's time-out). */
        DelayAnswer,
        /** Half of the request's first packet goes on, then both connections are cut. */
        CutRequest,
    };
    Q_ENUM(Fault)

    explicit FaultProxy(QUrl upstream, QObject *parent = nullptr);
    ~FaultProxy() override;

    /** Listens on 127.0.0.1, on a free port. */
    [[nodiscard]] bool listen();
    [[nodiscard]] QUrl origin() const;
    /** Where new connections go (a restarted server listens elsewhere). */
    void setUpstream(QUrl upstream) { m_upstream = std::move(upstream); }

    void arm(QByteArray requestLineStart, Fault fault,
             std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    void disarm() { m_fault = Fault::None; }
    /** How many requests the fault struck. */
    [[nodiscard]] int struck() const { return m_struck; }

private:
    struct Link
    {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
        QByteArray toServer; // held until the server connection is up
        Fault pending = Fault::None;
        std::chrono::milliseconds delay{0};
    };

    void accept();
    void fromClient(Link *link);
    void fromServer(Link *link);
    /** Ends both connections: gracefully (pending data still goes out) or at once. */
    void close(Link *link, bool graceful);

    QTcpServer m_listener;
    QUrl m_upstream;
    QByteArray m_match;
    Fault m_fault = Fault::None;
    std::chrono::milliseconds m_delay{0};
    int m_struck = 0;
    QHash<Link *, Link *> m_links;
};
