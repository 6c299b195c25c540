#pragma once

#include "models/reportinput.h"
#include "net/apiv1service.h"

#include <QCoroTask>
#include <QString>

#include <optional>

/** The report requests. Each operation is one request; failures were shown by the client. */
class ReportService
{
public:
    ReportService() = default;
    explicit ReportService(ApiV1Service api) : m_api(api) {}

    /** GET "/report" with the input's query form. */
    QCoro::Task<ApiResponse> getAllReport(ReportInput input);
    /** GET "/report?type=report", exactly (no dates). */
    QCoro::Task<ApiResponse> getStockReport();
    /**
     * GET "/current-date"; the text under "date", whose first ten characters are
     * the server's date (year-month-day). Nothing when the request failed or the
     * answer holds no such text.
     */
    QCoro::Task<std::optional<QString>> getCurrentDate();

private:
    ApiV1Service m_api;
};
