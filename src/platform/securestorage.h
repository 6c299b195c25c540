#pragma once

#include <QCoroTask>
#include <QString>

/**
 * Protected credential storage: text secrets under text keys, encrypted at rest
 * by the platform. Entries cannot be listed; callers keep their own index.
 */
class SecureStorage
{
public:
    enum class Status {
        Ok,       ///< done
        NotFound, ///< no entry under the key (reads and removals)
        Error,    ///< the store could not be reached or refused the operation
    };

    struct ReadResult
    {
        Status status = Status::Error;
        QString value;
        /** Why an Error happened, for the console; never holds a secret. */
        QString errorText;
    };

    struct WriteResult
    {
        Status status = Status::Error;
        QString errorText;
    };

    virtual ~SecureStorage() = default;

    virtual QCoro::Task<ReadResult> read(QString key) = 0;
    virtual QCoro::Task<WriteResult> write(QString key, QString value) = 0;
    virtual QCoro::Task<WriteResult> remove(QString key) = 0;
};

/**
 * SecureStorage in the platform keyring through QtKeychain (Secret Service on
 * Linux, Keychain on Apple systems, Keystore on Android, Credential Store on
 * Windows). There is no fallback to a plain file: when no keyring can be
 * reached, every operation ends with Status::Error.
 */
class KeychainSecureStorage final : public SecureStorage
{
public:
    /** Entries are stored under `service` (one namespace per application). */
    explicit KeychainSecureStorage(QString service = defaultService());

    /**
     * "TavloPOS"; "TavloPOS-test" while QStandardPaths' test mode is on, so
     * that tests never touch the user's saved accounts.
     */
    [[nodiscard]] static QString defaultService();

    [[nodiscard]] QString service() const { return m_service; }

    QCoro::Task<ReadResult> read(QString key) override;
    QCoro::Task<WriteResult> write(QString key, QString value) override;
    QCoro::Task<WriteResult> remove(QString key) override;

private:
    QString m_service;
};
