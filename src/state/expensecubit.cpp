/*
 * Runs the expense requests of a screen and turns each answer into a state that views read after
 * `stateChanged`. Saving ends in a created or error state and leaves reloading to the caller,
 * while deleting goes on to load the list itself. Loads are numbered, so an answer overtaken by a
 * newer load is dropped.
 */
#include "expensecubit.h"

#include "core/guarded.h"
#include "core/logging.h"

namespace {

/**
 * What a failed save or delete tells the user: the server's "message" (which
 * the backend client has shown already), else the request's error. A server
 * that could not be reached has been reported by the client too.
 */
ExpenseError failure(const ApiResponse &response)
{
    // With a server message, the flag is set only for an HTTP failure; without one, only when the
    // server was unreachable. A view can use it to avoid showing the same text twice.
    if (const auto message = response.message())
        return ExpenseError{*message, response.failure == ApiResponse::Failure::Http};
    return ExpenseError{response.errorText, response.isUnreachable()};
}

/** The entries under "allExpense"; nothing (and a log line) when the answer does not decode. */
std::optional<QList<Expense>> decodeList(const tavlo::Json &body)
{
    const auto list = body.is_object() ? body.find("allExpense") : body.end();
    if (!body.is_object() || list == body.end() || !list->is_array()) {
        qCWarning(lcState) << "expenses: the answer has no list under \"allExpense\"";
        return std::nullopt;
    }
    QList<Expense> expenses;
    expenses.reserve(static_cast<qsizetype>(list->size()));
    for (const tavlo::Json &element : *list) {
        QString error;
        auto expense = Expense::fromMap(element, &error);
        if (!expense) {
            qCWarning(lcState) << "expenses: an entry does not decode:" << error;
            // One bad entry rejects the whole list, so a partial list is never shown as if it were
            // complete.
            return std::nullopt;
        }
        expenses.append(std::move(*expense));
    }
    return expenses;
}

} // namespace

const QList<Expense> *ExpenseCubit::expenses() const
{
    const auto *list = std::get_if<ExpenseListRender>(&m_state);
    return list ? &list->expenses : nullptr;
}

QString ExpenseCubit::errorMessage() const
{
    const auto *error = std::get_if<ExpenseError>(&m_state);
    return error ? error->message : QString();
}

bool ExpenseCubit::errorShownByClient() const
{
    const auto *error = std::get_if<ExpenseError>(&m_state);
    return error && error->shownByClient;
}

void ExpenseCubit::emitState(ExpenseState state)
{
    // Stored before the signal, so slots read the new state.
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

QCoro::Task<> ExpenseCubit::getExpense()
{
    // Takes this load's number. If loads 1 and 2 overlap, load 1 resumes, finds `m_loads` at 2 and
    // leaves without touching the state.
    const quint64 load = ++m_loads;
    emitState(ExpenseLoading{});
    const ApiResponse response = co_await tavlo::unlessGone(this, ExpenseService().getAllExpense());
    if (load != m_loads)
        co_return; // a later load owns the state
    std::optional<QList<Expense>> expenses;
    if (response.isSuccess())
        expenses = decodeList(response.body);
    if (!expenses) {
        emitState(ExpenseError{loadFailedMessage});
        co_return;
    }
    emitState(ExpenseListRender{std::move(*expenses)});
}

// `input` is taken by value because the coroutine still needs it after the caller's expression has
// ended.
QCoro::Task<> ExpenseCubit::createExpense(ExpenseFormInput input)
{
    emitState(ExpenseLoading{});
    ApiResponse response;
    if (input.id)
        response = co_await tavlo::unlessGone(this, ExpenseService().updateExpense(input));
    else
        response = co_await tavlo::unlessGone(this, ExpenseService().createExpense(input));
    if (!response.isSuccess()) {
        emitState(failure(response));
        co_return;
    }
    emitState(ExpenseCreated{});
}

QCoro::Task<> ExpenseCubit::deleteExpense(Expense expense)
{
    const ApiResponse response =
        co_await tavlo::unlessGone(this, ExpenseService().deleteExpense(expense._id));
    // The error state lasts only until `getExpense` sets `ExpenseLoading`, so a listener has to
    // read the message while handling `stateChanged`.
    if (!response.isSuccess())
        emitState(failure(response));
    co_await getExpense();
}
