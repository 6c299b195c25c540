/*
 * Runs the server binary as a child process for a test and finds out where it listens. `start`
 * asks for port 0, reads the address from the server's output and keeps it as the origin, while
 * `addShop` runs the same binary a second time as a short command. Both use the one temporary data
 * directory, which is how they share shops and how data outlives a `kill` followed by `start`.
 */
#include "serverprocess.h"

#include <QRegularExpression>
#include <QTimeZone>

ServerProcess::ServerProcess() = default;

ServerProcess::~ServerProcess()
{
    // The server is stopped here, before the members go: the data directory is removed with them.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
}

bool ServerProcess::start()
{
    m_process.setProgram(QStringLiteral(TAVLOPOS_SERVER_BINARY));
    QStringList arguments{
        QStringLiteral("serve"),  QStringLiteral("--listen"),  QStringLiteral("127.0.0.1"),
        QStringLiteral("--port"), QStringLiteral("0"),         QStringLiteral("--data-dir"),
        m_dataDir.path(),         QStringLiteral("--threads"), QStringLiteral("8")};
    // The shop keeps the counter's time zone, as in a real shop: times the app
    // sends without a zone (an expense's date) are read in the shop's zone.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty())
        arguments << QStringLiteral("--time-zone") << QString::fromLatin1(zone);
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("listening on ([0-9.]+):([0-9]+)"));
    QByteArray output;
    // The ten seconds apply to each wait for new output, not to the whole start. The loop also
    // ends when the server exits, and what it printed becomes the error.
    while (m_process.waitForReadyRead(10000)) {
        output += m_process.readAllStandardOutput();
        const auto match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            // The port can differ after a restart, so `origin()` must be read again after each
            // `start`.
            m_origin =
                QUrl(QStringLiteral("http://%1:%2").arg(match.captured(1), match.captured(2)));
            return true;
        }
    }
    m_error = QString::fromUtf8(output + m_process.readAllStandardError());
    return false;
}

void ServerProcess::kill()
{
    m_process.kill();
    // Waits until the process is gone, because `QProcess` refuses to start while it is still
    // running.
    m_process.waitForFinished(5000);
}

bool ServerProcess::addShop(const QString &email, const QString &password,
                            const QString &businessName)
{
    QProcess add;
    add.start(QStringLiteral(TAVLOPOS_SERVER_BINARY),
              {QStringLiteral("add-shop"), QStringLiteral("--email"), email,
               QStringLiteral("--business-name"), businessName, QStringLiteral("--phone"),
               QStringLiteral("9876543210"), QStringLiteral("--data-dir"), m_dataDir.path()});
    add.write((password + QLatin1Char('\n')).toUtf8());
    // Closing the channel sends end of input once the password line is written.
    add.closeWriteChannel();
    const bool added = add.waitForFinished(20000) && add.exitStatus() == QProcess::NormalExit &&
                       add.exitCode() == 0;
    // The shop's intake key is printed once, on a line of its own.
    const QString printed = QString::fromUtf8(add.readAllStandardOutput());
    // The prefix is 12 characters long, so "intake key: abc" leaves "abc".
    for (const QString &line : printed.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("intake key: ")))
            m_intakeKey = line.mid(12).trimmed();
    return added;
}
