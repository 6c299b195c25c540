#pragma once

#include "platform/securestorage.h"

#include <QCoroTask>
#include <QList>
#include <QString>

/** One shop that signed in on this device. */
struct SavedAccount
{
    QString email;
    QString password;
};

/**
 * The saved accounts: every shop that signed in successfully, kept in the
 * protected credential storage as one entry (key "accounts") holding a JSON
 * object of e-mail -> password, in the order the e-mails were first saved.
 * The account list is every key of that object that contains "@".
 */
class AccountStore
{
public:
    /** The storage key of the account object. */
    static constexpr const char *storageKey = "accounts";

    /** The store of the process (the locator's SecureStorage). */
    AccountStore();
    explicit AccountStore(SecureStorage &storage) : m_storage(&storage) {}

    struct Listing
    {
        /** False when the credential storage could not be reached. */
        bool available = false;
        QList<SavedAccount> accounts;
    };

    /** The saved accounts, in the store's key order. */
    QCoro::Task<Listing> accounts();

    /**
     * Saves (or overwrites) the account of `email`; an existing e-mail keeps
     * its place. False when the storage could not be reached.
     */
    QCoro::Task<bool> saveAccount(QString email, QString password);

private:
    SecureStorage *m_storage;
};
