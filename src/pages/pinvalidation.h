#pragma once

#include "pageobject.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

/**
 * The PIN prompt and the protection of sensitive actions.
 *
 * `guard()` is the one call every protected action makes before it starts:
 *
 *     const bool unlocked = co_await PinValidation::guard();
 *     if (!unlocked)
 *         co_return; // lock on and not unlocked, or the status failed: nothing happens
 *
 * Requests that overlap (a protected action tapped twice while the lock
 * status is still loading) share one status query and one prompt, and all get
 * its result.
 *
 * The prompt itself is a dialog on the navigator ("pin-dialog"); its view
 * creates a PinValidation and forwards "Verify" and the close button here.
 */
class PinValidation : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(PinValidation)

public:
    explicit PinValidation(QObject *parent = nullptr);

    /** The dialog's name on the navigator. */
    static constexpr const char *dialogName = "pin-dialog";

    /** Shows the prompt: true or false after "Verify", nothing when it was closed. */
    static QCoro::Task<std::optional<bool>> showPinDialog();
    /** Asks for the lock status and, when it is on, for the PIN. True when the action may go on. */
    static QCoro::Task<bool> guard();

    /** "Verify" with the typed digits. */
    Q_INVOKABLE void verify(const QString &digits);
    /** The close button: the prompt closes with no result. */
    Q_INVOKABLE void close();

Q_SIGNALS:
    /** The typed digits are to be cleared. */
    void cleared();

private:
    QCoro::Task<> verifyTask(QString digits);
    void finish(const QVariant &result);
    static QCoro::Task<bool> checkOnce();
};
