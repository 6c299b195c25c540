#pragma once

#include "pageobject.h"
#include "services/accountstore.h"
#include "state/authcubit.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

/**
 * "Switch Account": the saved accounts by e-mail. A tap on one empties the
 * open-bill store, signs out, signs in with the saved password and opens home
 * alone on the stack, whatever the sign-in's outcome. "Add Account" opens
 * sign-in alone on the stack. Passwords stay here; the view sees e-mails only.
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

public:
    explicit SwitchAccountPage(QObject *parent = nullptr);
    SwitchAccountPage(AccountStore store, AuthCubit *cubit, QObject *parent = nullptr);
    ~SwitchAccountPage() override;

    [[nodiscard]] AuthCubit *cubit() const { return m_cubit; }
    [[nodiscard]] QStringList accounts() const;
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] bool accountsAvailable() const { return m_available; }
    [[nodiscard]] bool switching() const { return m_switching; }

    /** Reads the saved accounts. */
    QCoro::Task<> load();
    Q_INVOKABLE void reload() { launch(load()); }

    /** Logs in as the account at `index` of the list. */
    Q_INVOKABLE void _onTapAccount(int index);
    /** "Add Account". */
    Q_INVOKABLE void _onTapAddAccount();

    QCoro::Task<> switchTo(SavedAccount account);

protected:
    void opened() override { reload(); }

Q_SIGNALS:
    void accountsChanged();
    void switchingChanged();

private:
    AccountStore m_store;
    AuthCubit *m_cubit;
    QList<SavedAccount> m_accounts;
    bool m_loaded = false;
    bool m_available = false;
    bool m_switching = false;
};
