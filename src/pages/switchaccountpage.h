#pragma once

#include "pageobject.h"
#include "services/accountstore.h"
#include "state/authcubit.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

/**
 * "Switch Account": the saved accounts by e-mail, the one in use marked. A tap
 * on another signs in with its saved password while the current login stays;
 * only when that succeeds is the open-bill store emptied and home opened alone
 * on the stack. A failed switch leaves everything as it was (the reason shows
 * in a snackbar). An account can be forgotten. "Add Account" opens sign-in
 * above this screen. Passwords stay here; the view sees e-mails only.
 */
class SwitchAccountPage : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(SwitchAccountPage)
    Q_PROPERTY(AuthCubit *cubit READ cubit CONSTANT)
    Q_PROPERTY(QStringList accounts READ accounts NOTIFY accountsChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY accountsChanged)
    /** False when the credential storage could not be reached. */
    Q_PROPERTY(bool accountsAvailable READ accountsAvailable NOTIFY accountsChanged)
    Q_PROPERTY(bool switching READ switching NOTIFY switchingChanged)
    /** The e-mail of the shop signed in now (the route argument); "" when unknown. */
    Q_PROPERTY(
        QString currentEmail READ currentEmail WRITE setCurrentEmail NOTIFY currentEmailChanged)
    /** The row of the account in use, -1 when it is not saved. */
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentEmailChanged)

public:
    explicit SwitchAccountPage(QObject *parent = nullptr);
    SwitchAccountPage(AccountStore store, AuthCubit *cubit, QObject *parent = nullptr);
    ~SwitchAccountPage() override;

    [[nodiscard]] AuthCubit *cubit() const { return m_cubit; }
    [[nodiscard]] QStringList accounts() const;
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] bool accountsAvailable() const { return m_available; }
    [[nodiscard]] bool switching() const { return m_switching; }
    [[nodiscard]] QString currentEmail() const { return m_currentEmail; }
    void setCurrentEmail(const QString &email);
    [[nodiscard]] int currentIndex() const;

    /** Reads the saved accounts. */
    QCoro::Task<> load();
    Q_INVOKABLE void reload() { launch(load()); }

    /** Logs in as the account at `index` of the list. */
    Q_INVOKABLE void _onTapAccount(int index);
    /** "Add Account". */
    Q_INVOKABLE void _onTapAddAccount();
    /** Forgets the saved account at `index` (the view asked for confirmation). */
    Q_INVOKABLE void _onRemoveAccount(int index);

    QCoro::Task<> switchTo(SavedAccount account);
    QCoro::Task<> remove(QString email);

protected:
    void opened() override { reload(); }

Q_SIGNALS:
    void accountsChanged();
    void switchingChanged();
    void currentEmailChanged();

private:
    AccountStore m_store;
    AuthCubit *m_cubit;
    QList<SavedAccount> m_accounts;
    bool m_loaded = false;
    bool m_available = false;
    bool m_switching = false;
    QString m_currentEmail;
};
