#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

/**
 * A tavlopos-server of its own for a test: SQLite in a temporary data
 * directory, a free loopback port, stopped when it goes away.
 */
class ServerProcess
{
public:
    ServerProcess();
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    /** False when the server did not come up (the reason is in `error()`). */
    [[nodiscard]] bool start();
    /** Ends the server at once with SIGKILL, as a power cut would; `start()` brings it back on the same data. */
    void kill();
    [[nodiscard]] QUrl origin() const { return m_origin; }
    [[nodiscard]] QString error() const { return m_error; }

    /** Creates a shop; the password goes through standard input, as an owner would type it. */
    [[nodiscard]] bool addShop(const QString &email, const QString &password,
                               const QString &businessName);

    /** The intake key of the shop added last (its online storefront hands orders in with it). */
    [[nodiscard]] QString intakeKey() const { return m_intakeKey; }

private:
    QTemporaryDir m_dataDir;
    QProcess m_process;
    QUrl m_origin;
    QString m_error;
    QString m_intakeKey;
};
