/*
 * Sends the report requests and reads the server's date. The two report calls pass the client's
 * answer on as it came, failed or not, while the date call reduces it to the text or nothing.
 */
#include "reportservice.h"

#include "core/logging.h"

QCoro::Task<ApiResponse> ReportService::getAllReport(ReportInput input)
{
    const ApiResponse response =
        co_await m_api.getRequest(QStringLiteral("/report"), input.toQuery());
    co_return response;
}

QCoro::Task<ApiResponse> ReportService::getStockReport()
{
    const ApiResponse response = co_await m_api.getRequest(QStringLiteral("/report?type=report"));
    co_return response;
}

QCoro::Task<std::optional<QString>> ReportService::getCurrentDate()
{
    const ApiResponse response = co_await m_api.getRequest(QStringLiteral("/current-date"));
    const tavlo::Json &body = response.body;
    // The type is tested first, because get throws on a value that is no string.
    if (!response.isSuccess() || !body.is_object() || !body.contains("date") ||
        !body["date"].is_string()) {
        qCWarning(lcServices) << "the server's date was not read";
        co_return std::nullopt;
    }
    co_return QString::fromStdString(body["date"].get<std::string>());
}
