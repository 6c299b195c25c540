#include "accountstore.h"

#include "core/locator.h"
#include "core/logging.h"
#include "core/textforms.h"

namespace {

/** The stored object; anything that is not a JSON object reads as no accounts. */
tavlo::Json parseAccounts(const QString &text)
{
    tavlo::Json object = tavlo::Json::parse(text.toStdString(), nullptr, false);
    if (!object.is_object())
        return tavlo::Json::object();
    return object;
}

} // namespace

AccountStore::AccountStore() : m_storage(&locator().get<SecureStorage>()) {}

QCoro::Task<AccountStore::Listing> AccountStore::accounts()
{
    const SecureStorage::ReadResult read =
        co_await m_storage->read(QString::fromLatin1(storageKey));
    Listing listing;
    if (read.status == SecureStorage::Status::Error) {
        qCWarning(lcServices) << "saved accounts unavailable:" << read.errorText;
        co_return listing;
    }
    listing.available = true;
    if (read.status == SecureStorage::Status::NotFound)
        co_return listing;
    const tavlo::Json object = parseAccounts(read.value);
    for (const auto &[key, value] : object.items()) {
        const QString email = QString::fromStdString(key);
        if (!email.contains(QLatin1Char('@')) || !value.is_string())
            continue;
        listing.accounts.append({email, QString::fromStdString(value.get<std::string>())});
    }
    co_return listing;
}

QCoro::Task<bool> AccountStore::saveAccount(QString email, QString password)
{
    const QString key = QString::fromLatin1(storageKey);
    const SecureStorage::ReadResult read = co_await m_storage->read(key);
    if (read.status == SecureStorage::Status::Error) {
        qCWarning(lcServices) << "cannot save the account, storage unavailable:" << read.errorText;
        co_return false;
    }
    tavlo::Json object = read.status == SecureStorage::Status::Ok ? parseAccounts(read.value)
                                                                  : tavlo::Json::object();
    // ordered_json: assigning to an existing key keeps its place.
    object[email.toStdString()] = password.toStdString();
    const SecureStorage::WriteResult written =
        co_await m_storage->write(key, QString::fromStdString(object.dump()));
    if (written.status != SecureStorage::Status::Ok) {
        qCWarning(lcServices) << "cannot save the account:" << written.errorText;
        co_return false;
    }
    co_return true;
}
