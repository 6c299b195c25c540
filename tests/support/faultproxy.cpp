/*
 * Relays bytes between each accepted client and its own connection to the upstream server, and
 * spoils exchanges whose request matches the armed pattern. Client data passes through fromClient,
 * which cuts the link or marks it with a pending fault; fromServer reads that mark to decide what
 * becomes of the answer. Both ends of a link finish in close, and m_links records which links
 * still exist.
 */
#include "faultproxy.h"

#include <QTcpSocket>
#include <QTimer>

FaultProxy::FaultProxy(QUrl upstream, QObject *parent)
    : QObject(parent), m_upstream(std::move(upstream))
{
    connect(&m_listener, &QTcpServer::newConnection, this, &FaultProxy::accept);
}

FaultProxy::~FaultProxy()
{
    // keys() returns a separate list, needed because close() removes entries from m_links during
    // the loop.
    const auto links = m_links.keys();
    for (Link *link : links)
        close(link, false);
}

bool FaultProxy::listen()
{
    return m_listener.listen(QHostAddress::LocalHost, 0);
}

QUrl FaultProxy::origin() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_listener.serverPort()));
}

// An empty pattern strikes nothing. The struck count is not reset here, so it adds up over several
// calls.
void FaultProxy::arm(QByteArray requestLineStart, Fault fault, std::chrono::milliseconds delay)
{
    m_match = std::move(requestLineStart);
    m_fault = fault;
    m_delay = delay;
}

void FaultProxy::accept()
{
    while (QTcpSocket *client = m_listener.nextPendingConnection()) {
        auto *link = new Link;
        m_links.insert(link, link);
        link->client = client;
        link->server = new QTcpSocket(this);
        // These lambdas hold the bare link pointer. That works because close() disconnects both
        // sockets from the proxy before it deletes the link.
        connect(client, &QTcpSocket::readyRead, this, [this, link] { fromClient(link); });
        connect(client, &QTcpSocket::disconnected, this, [this, link] { close(link, true); });
        // A client can send its request before the upstream connection is up; what fromClient
        // stored until then goes out here, ahead of later data.
        connect(link->server, &QTcpSocket::connected, this, [link] {
            link->server->write(link->toServer);
            link->toServer.clear();
        });
        connect(link->server, &QTcpSocket::readyRead, this, [this, link] { fromServer(link); });
        connect(link->server, &QTcpSocket::disconnected, this, [this, link] { close(link, true); });
        connect(link->server, &QTcpSocket::errorOccurred, this, [this, link] {
            // The server closing its side is an ordinary end; other errors are not.
            close(link, link->server->error() == QAbstractSocket::RemoteHostClosedError);
        });
        link->server->connectToHost(m_upstream.host(), static_cast<quint16>(m_upstream.port()));
    }
}

void FaultProxy::fromClient(Link *link)
{
    if (!link->client || !link->server)
        return;
    QByteArray data = link->client->readAll();
    // The second test finds a request that follows other bytes in the same read, behind a line
    // end.
    if (m_fault != Fault::None && !m_match.isEmpty() &&
        (data.startsWith(m_match) || data.contains("\r\n" + m_match))) {
        ++m_struck;
        if (m_fault == Fault::CutRequest) {
            // Half of it reaches the server, when the connection to it is up.
            data.truncate(data.size() / 2);
            if (link->server->state() == QAbstractSocket::ConnectedState) {
                link->server->write(data);
                link->server->flush();
            }
            close(link, false);
            return;
        }
        // The mark stays on the link, so disarm() does not spare answers still to come on this
        // connection.
        link->pending = m_fault;
        link->delay = m_delay;
    }
    if (link->server->state() == QAbstractSocket::ConnectedState)
        link->server->write(data);
    else
        link->toServer += data;
}

void FaultProxy::fromServer(Link *link)
{
    if (!link->client || !link->server)
        return;
    const QByteArray data = link->server->readAll();
    switch (link->pending) {
    case Fault::DropAnswer:
        // The server has answered, so it has handled the request: the answer is lost.
        close(link, false);
        return;
    case Fault::DelayAnswer: {
        // The link may be deleted before the timer fires, so the lambda takes a guarded socket
        // pointer and not the link.
        QPointer<QTcpSocket> client = link->client;
        QTimer::singleShot(link->delay, this, [client, data] {
            if (client)
                client->write(data);
        });
        return;
    }
    case Fault::None:
    case Fault::CutRequest:
        link->client->write(data);
        return;
    }
}

void FaultProxy::close(Link *link, bool graceful)
{
    // One ending can raise several signals, such as an error and a disconnection; only the first
    // call finds the link here, and later ones return without touching it.
    if (!m_links.remove(link))
        return;
    // Signals first: an aborted socket reports its disconnection at once.
    for (QTcpSocket *socket : {link->client.data(), link->server.data()}) {
        if (!socket)
            continue;
        socket->disconnect(this);
        if (graceful && socket->state() == QAbstractSocket::ConnectedState) {
            // What is still to be written goes out first (the last answer
            // before the server closed a kept-alive connection).
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
        } else {
            socket->abort();
            socket->deleteLater();
        }
    }
    // The sockets outlive the link: their deletion waits for the event loop, as this may run
    // inside one of their own signals.
    delete link;
}
