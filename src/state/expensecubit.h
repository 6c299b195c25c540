#pragma once

#include "models/expense.h"
#include "services/expenseservice.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <variant>

/** Created, nothing requested yet. */
struct ExpenseInitial
{};
/** A request is under way. */
struct ExpenseLoading
{};
/** The entries, in the order the backend sent them. */
struct ExpenseListRender
{
    QList<Expense> expenses;
};
/** A create or update succeeded. */
struct ExpenseCreated
{};
/** A request failed. */
struct ExpenseError
{
    QString message;
    /** The backend client already showed this message (a server's refusal). */
    bool shownByClient = false;
};

using ExpenseState =
    std::variant<ExpenseInitial, ExpenseLoading, ExpenseListRender, ExpenseCreated, ExpenseError>;

/**
 * The expense state of one screen: loads the list, saves an entry, deletes
 * one, and emits one ExpenseState at a time. Each screen owns its own.
 */
class ExpenseCubit final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExpenseCubit)

public:
    /** The current state's kind (the variant's alternatives, in order). */
    enum class Kind { Initial, Loading, ListRender, Created, Error };
    Q_ENUM(Kind)

    explicit ExpenseCubit(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] const ExpenseState &state() const { return m_state; }
    [[nodiscard]] Kind kind() const { return static_cast<Kind>(m_state.index()); }
    /** The entries of ExpenseListRender; nullptr in any other state. */
    [[nodiscard]] const QList<Expense> *expenses() const;
    /** The message of ExpenseError; empty in any other state. */
    [[nodiscard]] QString errorMessage() const;
    /** Whether the message of ExpenseError was already shown by the backend client. */
    [[nodiscard]] bool errorShownByClient() const;

    /**
     * ExpenseLoading, then the list: ExpenseListRender, or ExpenseError "Failed
     * to get expenses" when the request fails or its answer does not decode.
     * When loads overlap, only the last one started sets the state.
     */
    QCoro::Task<> getExpense();
    /**
     * ExpenseLoading, then creates the entry (no id) or updates it:
     * ExpenseCreated, or ExpenseError with the server's "message" (else the
     * request's error text).
     */
    QCoro::Task<> createExpense(ExpenseFormInput input);
    /**
     * Deletes the entry (a failure gives ExpenseError with the server's
     * "message"), then loads the list again either way.
     */
    QCoro::Task<> deleteExpense(Expense expense);

    /** The text of ExpenseError for a failed list load. */
    static inline const QString loadFailedMessage = QStringLiteral("Failed to get expenses");

Q_SIGNALS:
    void stateChanged();

private:
    void emitState(ExpenseState state);

    ExpenseState m_state = ExpenseInitial{};
    quint64 m_loads = 0;
};
