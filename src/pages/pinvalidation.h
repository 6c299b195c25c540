#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

/**
 * The PIN prompt and the protection of sensitive actions.
 *
 * `guard()` is the one call every protected action makes before it starts:
 *
 *     if (!co_await PinValidation::guard())
 *         co_return; // lock on and not unlocked, or the status failed: nothing happens
 *
 * The prompt itself is a dialog on the navigator ("pin-dialog"); its view
 * creates a PinValidation and forwards "Verify" and the close button here.
 */
class PinValidation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(PinValidation)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit PinValidation(QObject *parent = nullptr);

    /** The dialog's name on the navigator. */
    static constexpr const char *dialogName = "pin-dialog";

    /** Shows the prompt: true or false after "Verify", nothing when it was closed. */
    static QCoro::Task<std::optional<bool>> showPinDialog();
    /** Asks for the lock status and, when it is on, for the PIN. True when the action may go on. */
    static QCoro::Task<bool> guard();

    [[nodiscard]] bool busy() const { return m_busy; }

    /** "Verify" with the typed digits. */
    Q_INVOKABLE void verify(const QString &digits);
    /** The close button: the prompt closes with no result. */
    Q_INVOKABLE void close();

Q_SIGNALS:
    void busyChanged();
    /** The typed digits are to be cleared. */
    void cleared();

private:
    QCoro::Task<> verifyTask(QString digits);
    void finish(const QVariant &result);

    bool m_busy = false;
};
