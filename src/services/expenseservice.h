#pragma once

#include "models/expense.h"
#include "net/apiv1service.h"

/** The shop's expense entries on the backend. Each operation is one request. */
class ExpenseService
{
public:
    ExpenseService() = default;
    explicit ExpenseService(ApiV1Service api) : m_api(api) {}

    /** GET "/expense/all"; the entries are under "allExpense". */
    QCoro::Task<ApiResponse> getAllExpense();
    /** GET "/expense/{id}"; the entry is under "expense". */
    QCoro::Task<ApiResponse> getExpenseById(QString id);
    /** POST "/add/expense" with the encoded form. */
    QCoro::Task<ApiResponse> createExpense(ExpenseFormInput input);
    /** PUT "/update/expense/{id}" with the encoded form. */
    QCoro::Task<ApiResponse> updateExpense(ExpenseFormInput input);
    /** DELETE "/del/expense/{id}". */
    QCoro::Task<ApiResponse> deleteExpense(QString id);

private:
    ApiV1Service m_api;
};
