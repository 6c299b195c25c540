/*
 * Runs the network time client against a UDP server that lives in the same process. A data row
 * chooses how TimeServer builds its reply, and QCoro::waitFor spins the event loop while the
 * client waits, which is also what lets the server's readyRead handler run, so no second thread is
 * needed. The served time is fixed, so an accepted answer can be compared exactly, while the
 * fallback to the device clock is only checked within a second.
 */
#include "platform/networktime.h"

#include <QCoroTask>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

/** The network time client against a tiny time server on loopback. */
class TestNetworkTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stamp_data();
    void stamp();
    void answers_data();
    void answers();
    void deviceClockWhenNothingAnswers();
    void unreadableServerSetting();
};

namespace {

enum class Answer { Good, WrongOrigin, Unsynchronised, ClientMode, Silent };

/** A time server on 127.0.0.1 that answers each request as told. */
class TimeServer : public QObject
{
public:
    TimeServer(Answer how, QDateTime time) : m_answer(how), m_time(std::move(time))
    {
        // Port 0 lets the system pick a free port, which address() reads back; it is known only
        // after this bind.
        m_socket.bind(QHostAddress::LocalHost, 0);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] { reply(); });
    }

    [[nodiscard]] QString address() const
    {
        return QStringLiteral("127.0.0.1:%1").arg(m_socket.localPort());
    }
    int requests = 0;

private:
    void reply()
    {
        // Drains the queue, because readyRead is not emitted again for datagrams left unread.
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram request = m_socket.receiveDatagram();
            // Counted before the Silent check, so a test can tell an ignored request from one that
            // never arrived.
            ++requests;
            if (m_answer == Answer::Silent)
                continue;
            QByteArray packet(48, '\0');
            // The low three bits are the NTP mode: 0x23 ends in 3 (client), 0x24 in 4 (server).
            packet[0] = static_cast<char>(m_answer == Answer::ClientMode ? 0x23 : 0x24);
            // Stratum 0 marks a server without a synchronised clock.
            packet[1] = static_cast<char>(m_answer == Answer::Unsynchronised ? 0 : 2);
            // The origin names the request's transmit time.
            packet.replace(24, 8, request.data().mid(40, 8));
            // Byte 31 is the last of the copied origin; the XOR changes it whatever the client
            // sent.
            if (m_answer == Answer::WrongOrigin)
                packet[31] = static_cast<char>(packet[31] ^ 0x5a);
            // NTP counts from 1900, Unix from 1970: 1709627829 + 2208988800 = 3918616629, which
            // still fits 32 bits.
            const auto seconds = static_cast<quint32>(m_time.toSecsSinceEpoch() + 2208988800LL);
            qToBigEndian(seconds, packet.data() + 40);
            qToBigEndian(quint32(0x80000000U), packet.data() + 44); // half a second
            m_socket.writeDatagram(request.makeReply(packet));
        }
    }

    QUdpSocket m_socket;
    Answer m_answer;
    QDateTime m_time;
};

const QDateTime kServerTime(QDate(2024, 3, 5), QTime(8, 37, 9), Qt::UTC);

} // namespace

void TestNetworkTime::stamp_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("expected");
    QTest::newRow("leading zeros")
        << QDateTime(QDate(2024, 3, 5), QTime(4, 7, 9)) << "05032024040709";
    QTest::newRow("afternoon") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58))
                               << "31122025235958";
}

void TestNetworkTime::stamp()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, expected);
    QCOMPARE(NetworkTime::stamp(moment), expected);
}

void TestNetworkTime::answers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("used");
    QTest::newRow("a server's answer") << int(Answer::Good) << true;
    QTest::newRow("an answer to another request") << int(Answer::WrongOrigin) << false;
    QTest::newRow("a server that is not synchronised") << int(Answer::Unsynchronised) << false;
    QTest::newRow("not a server's answer") << int(Answer::ClientMode) << false;
}

void TestNetworkTime::answers()
{
    QFETCH(int, answer);
    QFETCH(bool, used);
    TimeServer server(Answer(answer), kServerTime);
    const auto time =
        QCoro::waitFor(NetworkTime::query(server.address(), std::chrono::milliseconds(300)));
    QCOMPARE(server.requests, 1);
    QCOMPARE(time.has_value(), used);
    // The fraction sent is half of 2^32, so 08:37:09 must come back as 08:37:09.500.
    if (used)
        QCOMPARE(*time, kServerTime.addMSecs(500));
}

void TestNetworkTime::deviceClockWhenNothingAnswers()
{
    TimeServer silent(Answer::Silent, kServerTime);
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now =
        QCoro::waitFor(NetworkTime::now(silent.address(), std::chrono::milliseconds(100)));
    QCOMPARE(silent.requests, 1);
    QVERIFY(now >= before.addSecs(-1));
    QVERIFY(now <= QDateTime::currentDateTime().addSecs(1));
    // A server that is down.
    const QDateTime refused = QCoro::waitFor(
        NetworkTime::now(QStringLiteral("127.0.0.1:9"), std::chrono::milliseconds(100)));
    QVERIFY(refused <= QDateTime::currentDateTime().addSecs(1));
}

void TestNetworkTime::unreadableServerSetting()
{
    // A port that is not a number and an unclosed bracket must yield no time instead of an error
    // that escapes.
    for (const QString &server : {QString(), QStringLiteral("host:port"), QStringLiteral("[::1")}) {
        const auto time = QCoro::waitFor(NetworkTime::query(server, std::chrono::milliseconds(50)));
        QVERIFY2(!time, qPrintable(server));
    }
}

QTEST_GUILESS_MAIN(TestNetworkTime)
#include "tst_networktime.moc"
