/*
 * Wraps QtKeychain's signal-based jobs as coroutines. Each operation creates one job for the
 * service name, sets its key, suspends in run() until the job finishes, and then translates the
 * job's error into a Status. The job belongs to the operation's coroutine, which reads the outcome
 * from it before letting it go.
 */
#include "securestorage.h"

#include "core/logging.h"

#include <QCoroSignal>
#include <QScopedPointer>
#include <QStandardPaths>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

using JobPointer = QScopedPointer<QKeychain::Job, QScopedPointerDeleteLater>;

/** Starts `job` and waits until it finished. */
QCoro::Task<> run(QKeychain::Job *job)
{
    // By default a job deletes itself after finishing, but the callers still read its error and
    // data after the wait.
    job->setAutoDelete(false);
    // Never let QtKeychain fall back to a plain settings file.
    job->setInsecureFallback(false);
    // Started from the event loop, so that the wait below is in place before
    // the job can finish.
    QTimer::singleShot(0, job, &QKeychain::Job::start);
    co_await qCoro(job, &QKeychain::Job::finished);
}

// Only a missing entry is told apart; a locked keyring, a denied request and other failures become
// Error.
SecureStorage::Status statusOf(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return SecureStorage::Status::Ok;
    case QKeychain::EntryNotFound:
        return SecureStorage::Status::NotFound;
    default:
        return SecureStorage::Status::Error;
    }
}

} // namespace

QString KeychainSecureStorage::defaultService()
{
    // Evaluated when a storage is constructed with the default argument, so test mode must be on
    // before that.
    return QStandardPaths::isTestModeEnabled() ? QStringLiteral("TavloPOS-test")
                                               : QStringLiteral("TavloPOS");
}

KeychainSecureStorage::KeychainSecureStorage(QString service) : m_service(std::move(service)) {}

QCoro::Task<SecureStorage::ReadResult> KeychainSecureStorage::read(QString key)
{
    // The coroutine resumes from the job's own finished signal, so the pointer releases the job
    // with deleteLater instead of deleting it while it is still emitting.
    JobPointer job(new QKeychain::ReadPasswordJob(m_service));
    auto *reader = static_cast<QKeychain::ReadPasswordJob *>(job.data());
    reader->setKey(key);
    co_await run(reader);
    ReadResult result;
    result.status = statusOf(*reader);
    // NotFound is an ordinary outcome and leaves both value and errorText empty.
    if (result.status == Status::Ok)
        result.value = reader->textData();
    else if (result.status == Status::Error)
        result.errorText = reader->errorString();
    // Logs the key and the outcome but not the value, which is the secret.
    qCDebug(lcPlatform) << "keyring read" << key << "status" << int(result.status)
                        << result.errorText;
    co_return result;
}

QCoro::Task<SecureStorage::WriteResult> KeychainSecureStorage::write(QString key, QString value)
{
    JobPointer job(new QKeychain::WritePasswordJob(m_service));
    auto *writer = static_cast<QKeychain::WritePasswordJob *>(job.data());
    writer->setKey(key);
    writer->setTextData(value);
    co_await run(writer);
    WriteResult result{statusOf(*writer), {}};
    if (result.status != Status::Ok)
        result.errorText = writer->errorString();
    qCDebug(lcPlatform) << "keyring write" << key << "status" << int(result.status)
                        << result.errorText;
    co_return result;
}

QCoro::Task<SecureStorage::WriteResult> KeychainSecureStorage::remove(QString key)
{
    JobPointer job(new QKeychain::DeletePasswordJob(m_service));
    auto *remover = static_cast<QKeychain::DeletePasswordJob *>(job.data());
    remover->setKey(key);
    co_await run(remover);
    WriteResult result{statusOf(*remover), {}};
    // Removing an absent entry reports NotFound without an error text, so callers can treat it as
    // already done.
    if (result.status == Status::Error)
        result.errorText = remover->errorString();
    co_return result;
}
