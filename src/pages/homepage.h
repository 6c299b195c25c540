#pragma once

#include "pageobject.h"
#include "state/homecubit.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

/**
 * The hub after sign-in: loads the shop, writes the screen-option defaults,
 * and opens every area from its tiles, cards and drawer.
 */
class HomePage : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(HomePage)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(QString businessName READ businessName NOTIFY stateChanged)
    Q_PROPERTY(QString email READ email NOTIFY stateChanged)
    /**
     * The shop could not be loaded (an expired login, no backend): the spinner
     * stays, with the ways out under it.
     */
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)
    /** "Retry" is offered: the load failed for another reason than a refused login. */
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY loadFailedChanged)
    /** "Sign in again" is offered: the server refused the login. */
    Q_PROPERTY(bool canSignInAgain READ canSignInAgain NOTIFY loadFailedChanged)
    /** Why the shop is not shown, "" while nothing failed. */
    Q_PROPERTY(QString failureText READ failureText NOTIFY loadFailedChanged)

public:
    explicit HomePage(QObject *parent = nullptr);

    [[nodiscard]] bool loaded() const { return m_cubit.kind() == HomeCubit::Kind::Render; }
    [[nodiscard]] bool loadFailed() const { return m_cubit.loadFailed(); }
    [[nodiscard]] bool canRetry() const;
    [[nodiscard]] bool canSignInAgain() const;
    [[nodiscard]] QString failureText() const;
    [[nodiscard]] QString businessName() const;
    [[nodiscard]] QString email() const;
    [[nodiscard]] HomeCubit &cubit() { return m_cubit; }

    // Tiles
    Q_INVOKABLE void openProducts();
    Q_INVOKABLE void openParty();
    Q_INVOKABLE void openExpense();
    Q_INVOKABLE void openReports();
    // "Create Invoice" cards
    Q_INVOKABLE void openPurchase();
    Q_INVOKABLE void openSale();
    Q_INVOKABLE void openSaleReturn();
    // Drawer
    Q_INVOKABLE void openSwitchAccount();
    Q_INVOKABLE void openEstimates();
    Q_INVOKABLE void openPreferences();
    QCoro::Task<> openPreferencesTask();
    Q_INVOKABLE void openChangePassword();
    QCoro::Task<> openChangePasswordTask();
    Q_INVOKABLE void openAbout();
    Q_INVOKABLE void logout();
    /** "Retry" after a failed load. */
    Q_INVOKABLE void retry();

protected:
    /** Starts loading the user and writes the missing preference flags. */
    void opened() override;

Q_SIGNALS:
    void stateChanged();
    void loadFailedChanged();
    /** The drawer is to close (the password screen it opened has closed). */
    void closeDrawerRequested();

private:
    void push(const QString &route, const QVariant &argument = {});

    HomeCubit m_cubit;
};
