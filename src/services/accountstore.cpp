/*
 * Keeps the saved accounts as one JSON object, e-mail to password, in a single secure storage
 * entry. Listing reads and filters that object. Saving, updating and removing share rewrite(),
 * which reads the object, builds a changed copy and writes it back whole. A failed read ends
 * either path early, so an unreachable store is not mistaken for an empty one.
 */
#include "accountstore.h"

#include "core/locator.h"
#include "core/logging.h"
#include "core/textforms.h"

#include <algorithm>

namespace {

/** The stored object; anything that is not a JSON object reads as no accounts. */
tavlo::Json parseAccounts(const QString &text)
{
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so takes the empty path below.
    tavlo::Json object = tavlo::Json::parse(text.toStdString(), nullptr, false);
    if (!object.is_object())
        return tavlo::Json::object();
    return object;
}

} // namespace

// The address is kept, so the storage must be registered with the locator beforehand and outlive
// this object.
AccountStore::AccountStore() : m_storage(&locator().get<SecureStorage>()) {}

bool AccountStore::sameEmail(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QCoro::Task<AccountStore::Listing> AccountStore::accounts()
{
    const SecureStorage::ReadResult read =
        co_await m_storage->read(QString::fromLatin1(storageKey));
    Listing listing;
    if (read.status == SecureStorage::Status::Error) {
        qCWarning(lcServices) << "saved accounts unavailable:" << read.errorText;
        co_return listing;
    }
    // Set for a missing entry too: available with an empty list means that nothing is saved, while
    // unavailable means that the store could not be read.
    listing.available = true;
    if (read.status == SecureStorage::Status::NotFound)
        co_return listing;
    const tavlo::Json object = parseAccounts(read.value);
    for (const auto &[key, value] : object.items()) {
        const QString email = QString::fromStdString(key);
        // Entries without an "@" in the key or with a value that is not text are left out of the
        // list, though rewrite() still carries keys without "@" over unchanged.
        if (!email.contains(QLatin1Char('@')) || !value.is_string())
            continue;
        // Saved twice by an older version (e.g. differing in case): listed once.
        const bool listed = std::any_of(
            listing.accounts.cbegin(), listing.accounts.cend(),
            [&](const SavedAccount &account) { return sameEmail(account.email, email); });
        if (!listed)
            listing.accounts.append({email, QString::fromStdString(value.get<std::string>())});
    }
    co_return listing;
}

QCoro::Task<bool> AccountStore::saveAccount(QString email, QString password)
{
    return rewrite(Change::Save, std::move(email), std::move(password));
}

QCoro::Task<bool> AccountStore::updatePassword(QString email, QString password)
{
    return rewrite(Change::Update, std::move(email), std::move(password));
}

QCoro::Task<bool> AccountStore::removeAccount(QString email)
{
    return rewrite(Change::Remove, std::move(email), {});
}

// Returns true once the new object is written. If entries 1 and 3 of three spell the same e-mail,
// Save and Update replace entry 1, copy entry 2 and drop entry 3; Remove drops both 1 and 3.
QCoro::Task<bool> AccountStore::rewrite(Change change, QString email, QString password)
{
    const QString key = QString::fromLatin1(storageKey);
    const SecureStorage::ReadResult read = co_await m_storage->read(key);
    // Going on after a failed read would start from an empty object and overwrite the other
    // accounts.
    if (read.status == SecureStorage::Status::Error) {
        qCWarning(lcServices) << "saved accounts unavailable:" << read.errorText;
        co_return false;
    }
    const tavlo::Json stored = read.status == SecureStorage::Status::Ok ? parseAccounts(read.value)
                                                                        : tavlo::Json::object();
    const std::string newKey = email.trimmed().toStdString();
    // Rebuilt in order: every spelling of this e-mail gives way to one entry
    // at the place of the first; other entries stay as they were.
    tavlo::Json rebuilt = tavlo::Json::object();
    bool found = false;
    for (const auto &[storedKey, value] : stored.items()) {
        const QString storedEmail = QString::fromStdString(storedKey);
        if (!storedEmail.contains(QLatin1Char('@')) || !sameEmail(storedEmail, email)) {
            rebuilt[storedKey] = value;
            continue;
        }
        // A sign-in keeps the spelling just typed; a password change keeps the stored one.
        if (!found && change == Change::Save)
            rebuilt[newKey] = password.toStdString();
        else if (!found && change == Change::Update)
            rebuilt[storedKey] = password.toStdString();
        // Set for Remove as well, where leaving the entry out of the copy is the whole removal. It
        // also makes later spellings fall away.
        found = true;
    }
    if (!found && change == Change::Save)
        rebuilt[newKey] = password.toStdString();
    // An update or removal of an unknown e-mail changes nothing, so the write is skipped and the
    // caller gets false.
    if (!found && change != Change::Save)
        co_return false;

    const SecureStorage::WriteResult written =
        co_await m_storage->write(key, QString::fromStdString(rebuilt.dump()));
    if (written.status != SecureStorage::Status::Ok) {
        qCWarning(lcServices) << "cannot write the saved accounts:" << written.errorText;
        co_return false;
    }
    co_return true;
}
