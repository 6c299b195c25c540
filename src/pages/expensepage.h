#pragma once

#include "expenselistmodel.h"
#include "pageobject.h"
#include "state/expensecubit.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

/**
 * "Expense": the shop's expenses in a grid, newest first. "+" opens the
 * expense form; a card's Edit (behind the PIN lock) opens it for that entry;
 * its Delete (behind the PIN lock) deletes the entry. The list loads again
 * whenever the form closes and after a delete. A failed load shows its
 * message and a retry.
 */
class ExpensePage : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ExpensePage)
    Q_PROPERTY(ExpenseListModel *expenses READ expenses CONSTANT)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    /** Why the list could not be loaded ("" unless the status is Failed). */
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY statusChanged)

public:
    /** What the body shows. */
    enum class Status {
        Loading, ///< a spinner
        Listed,  ///< the grid
        Failed,  ///< the error and a retry
    };
    Q_ENUM(Status)

    explicit ExpensePage(QObject *parent = nullptr);
    ~ExpensePage() override;

    [[nodiscard]] ExpenseListModel *expenses() { return &m_model; }
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] QString errorMessage() const { return m_errorMessage; }
    [[nodiscard]] ExpenseCubit &cubit() { return m_cubit; }

    /** Loads the list again (the retry of a failed load). */
    Q_INVOKABLE void retry();
    /** "+": the empty form; the list reloads when it closes. */
    Q_INVOKABLE void _onAdd();
    /** A card's "Edit": PIN, then the form with the entry; the list reloads when it closes. */
    Q_INVOKABLE void _onEdit(const QString &expenseId);
    /** A card's "Delete": PIN, then the entry is deleted and the list reloads. */
    Q_INVOKABLE void _onDelete(const QString &expenseId);

    QCoro::Task<> add();
    QCoro::Task<> edit(QString expenseId);
    QCoro::Task<> remove(QString expenseId);

Q_SIGNALS:
    void statusChanged();

protected:
    void opened() override;

private:
    void showState();

    ExpenseCubit m_cubit;
    ExpenseListModel m_model;
    Status m_status = Status::Loading;
    QString m_errorMessage;
};
