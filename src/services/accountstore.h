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
 * The account list is every key of that object that contains "@". E-mails
 * are one account whatever their case and surrounding blanks: the first
 * spelling keeps its place, the latest sign-in's spelling and password are kept.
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

    /**
     * Replaces the saved password of `email` (after a password change). An
     * e-mail that is not saved stays unsaved. False when nothing was written.
     */
    QCoro::Task<bool> updatePassword(QString email, QString password);

    /** Forgets the account of `email`. False when nothing was removed. */
    QCoro::Task<bool> removeAccount(QString email);

    /**
     * Whether two e-mail addresses name the same account: compared without
     * case and surrounding blanks.
     */
    [[nodiscard]] static bool sameEmail(const QString &a, const QString &b);

private:
    enum class Change { Save, Update, Remove };
    /** Reads the stored object, applies `change` for `email` and writes it back. */
    QCoro::Task<bool> rewrite(Change change, QString email, QString password);

    SecureStorage *m_storage;
};
