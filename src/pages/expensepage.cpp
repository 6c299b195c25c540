/*
 * Shows the state of the expense cubit and runs the page's actions as coroutines. Loads and form
 * results end in getExpense(); the cubit's stateChanged then leads to showState(), which fills the
 * model and sets the status. Edit and delete first wait for the PIN guard.
 */
#include "expensepage.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "pinvalidation.h"

ExpensePage::ExpensePage(QObject *parent) : PageObject(parent)
{
    connect(&m_cubit, &ExpenseCubit::stateChanged, this, &ExpensePage::showState);
}

ExpensePage::~ExpensePage() = default;

void ExpensePage::opened()
{
    launch(m_cubit.getExpense());
}

void ExpensePage::showState()
{
    Status status = Status::Loading;
    QString message;
    switch (m_cubit.kind()) {
    case ExpenseCubit::Kind::ListRender:
        // Filled before the comparison below, because a reload that goes from Listed to Listed
        // emits no statusChanged but must still update the rows.
        m_model.setExpenses(*m_cubit.expenses());
        status = Status::Listed;
        break;
    case ExpenseCubit::Kind::Error:
        status = Status::Failed;
        message = m_cubit.errorMessage();
        break;
    // Each other kind keeps the Loading status and the empty message set above.
    default:
        break;
    }
    if (status == m_status && message == m_errorMessage)
        return;
    m_status = status;
    m_errorMessage = message;
    Q_EMIT statusChanged();
}

void ExpensePage::retry()
{
    launch(m_cubit.getExpense());
}

void ExpensePage::_onAdd()
{
    launch(add());
}

void ExpensePage::_onEdit(const QString &expenseId)
{
    launch(edit(expenseId));
}

void ExpensePage::_onDelete(const QString &expenseId)
{
    launch(remove(expenseId));
}

QCoro::Task<> ExpensePage::add()
{
    co_await guarded(navigator().pushNamedForResult(Routes::createExpense));
    co_await m_cubit.getExpense();
}

// Takes the id by value, since the coroutine outlives the caller's reference once it suspends.
QCoro::Task<> ExpensePage::edit(QString expenseId)
{
    const bool unlocked = co_await guarded(PinValidation::guard());
    if (!unlocked)
        co_return;
    co_await guarded(navigator().pushNamedForResult(Routes::createExpense, expenseId));
    co_await m_cubit.getExpense();
}

QCoro::Task<> ExpensePage::remove(QString expenseId)
{
    const bool unlocked = co_await guarded(PinValidation::guard());
    if (!unlocked)
        co_return;
    // Looked up only after the PIN wait, as a reload during it would invalidate a pointer taken
    // earlier.
    const Expense *expense = m_model.find(expenseId);
    if (!expense)
        co_return; // the list changed meanwhile
    co_await m_cubit.deleteExpense(*expense);
}
