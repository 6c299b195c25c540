/*
 * Forwards each expense operation to the API as a single request and returns the answer unchanged,
 * failures included. Ids are encoded before they join a path.
 */
#include "expenseservice.h"

#include "core/urlencoding.h"

using tavlo::encodePathSegment;

QCoro::Task<ApiResponse> ExpenseService::getAllExpense()
{
    co_return co_await m_api.getRequest(QStringLiteral("/expense/all"));
}

// Awaiting the request inside the coroutine, instead of returning its task, keeps the by-value
// parameters alive until the answer has arrived; the other operations do the same.
QCoro::Task<ApiResponse> ExpenseService::getExpenseById(QString id)
{
    co_return co_await m_api.getRequest(QStringLiteral("/expense/") + encodePathSegment(id));
}

QCoro::Task<ApiResponse> ExpenseService::createExpense(ExpenseFormInput input)
{
    co_return co_await m_api.postRequest(QStringLiteral("/add/expense"), input.toMap());
}

QCoro::Task<ApiResponse> ExpenseService::updateExpense(ExpenseFormInput input)
{
    const QString id = input.id.value_or(QString());
    co_return co_await m_api.putRequest(QStringLiteral("/update/expense/") + encodePathSegment(id),
                                        input.toMap());
}

QCoro::Task<ApiResponse> ExpenseService::deleteExpense(QString id)
{
    co_return co_await m_api.deleteRequest(QStringLiteral("/del/expense/") + encodePathSegment(id));
}
