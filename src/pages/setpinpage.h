#pragma once

#include "pageobject.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

/**
 * Sets, changes or deletes the PIN. In change mode (a PIN exists) the old PIN
 * is asked for too, and the PIN can be deleted after typing it once more.
 * The view writes the typed rows into oldPin, newPin and confirmPin.
 */
class SetPinPage : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(SetPinPage)
    /** True when a PIN exists (change mode), false to set the first one. */
    Q_PROPERTY(bool changeMode READ changeMode WRITE setChangeMode NOTIFY changeModeChanged)
    Q_PROPERTY(QString oldPin MEMBER m_oldPin NOTIFY pinsChanged)
    Q_PROPERTY(QString newPin MEMBER m_newPin NOTIFY pinsChanged)
    Q_PROPERTY(QString confirmPin MEMBER m_confirmPin NOTIFY pinsChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changeModeChanged)
    Q_PROPERTY(bool deleteDialogOpen READ deleteDialogOpen NOTIFY deleteDialogOpenChanged)

public:
    explicit SetPinPage(QObject *parent = nullptr);

    [[nodiscard]] bool changeMode() const { return m_changeMode; }
    void setChangeMode(bool on);
    [[nodiscard]] QString submitLabel() const;
    [[nodiscard]] bool deleteDialogOpen() const { return m_deleteDialogOpen; }

    /** The message under a row: "Invalid pin" once it was typed in and holds fewer than six characters. */
    Q_INVOKABLE static QString rowError(const QString &text, bool touched);

    /** "SET PIN" / "CHANGE PIN". */
    Q_INVOKABLE void submit();
    QCoro::Task<> submitTask();
    /** "DELETE PIN": opens the dialog that asks for the PIN. */
    Q_INVOKABLE void openDeleteDialog();
    Q_INVOKABLE void closeDeleteDialog();
    /** The dialog's "Delete" with the typed digits. */
    Q_INVOKABLE void deletePin(const QString &digits);
    QCoro::Task<> deletePinTask(QString digits);

Q_SIGNALS:
    void changeModeChanged();
    void pinsChanged();
    void deleteDialogOpenChanged();
    /** The dialog's digits are to be cleared. */
    void deleteDigitsCleared();

private:
    void setDeleteDialogOpen(bool open);
    void closePage();

    bool m_changeMode = false;
    QString m_oldPin;
    QString m_newPin;
    QString m_confirmPin;
    bool m_deleteDialogOpen = false;
};
