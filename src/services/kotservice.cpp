/*
 * Writes kitchen tickets to the backend and reads them back for printing. Writes go through
 * createKot() and updateKot(), and a print marker is an ordinary update with one line. Reads build
 * on each other: getKot() fetches, loadKot() decodes and getKotData() reduces the ticket to what
 * is still to print. The lines must be read before the marker is appended, since the net lines are
 * counted from the last marker.
 */
#include "kotservice.h"

#include "core/logging.h"
#include "core/urlencoding.h"

namespace {

QString kotPath(const QString &kotId)
{
    return QStringLiteral("/kot/") + tavlo::encodePathSegment(kotId);
}

// Starts from an array so that a ticket without lines is still sent as an empty list, not as null.
tavlo::Json itemList(const Kot &kot)
{
    tavlo::Json lines = tavlo::Json::array();
    for (const Item &line : kot.item)
        lines.push_back(line.toMap());
    return lines;
}

} // namespace

QCoro::Task<ApiResponse> KOTService::createKot(Kot kot, std::shared_ptr<SaveKeys> keys)
{
    const QString path = QStringLiteral("/kot/new");
    tavlo::Json body = kot.toMap();
    auto headers =
        SaveKeys::headersFor(keys, QStringLiteral("POST ") + path, body, {}, "item", {"createdAt"});
    const ApiResponse response =
        co_await m_api.postRequest(path, std::move(body), std::nullopt, headers);
    SaveKeys::settle(keys, headers, response);
    co_return response;
}

QCoro::Task<ApiResponse> KOTService::updateKot(Kot kot, std::shared_ptr<SaveKeys> keys)
{
    const QString path = kotPath(kot.kotId);
    tavlo::Json body = tavlo::Json::object();
    body["item"] = itemList(kot);
    auto headers =
        SaveKeys::headersFor(keys, QStringLiteral("PUT ") + path, body, {}, "item", {"createdAt"});
    const ApiResponse response = co_await m_api.putRequest(path, std::move(body), headers);
    SaveKeys::settle(keys, headers, response);
    co_return response;
}

QCoro::Task<ApiResponse> KOTService::getKot(QString kotId)
{
    return m_api.getRequest(kotPath(kotId));
}

QCoro::Task<std::optional<Kot>> KOTService::loadKot(QString kotId)
{
    const ApiResponse response = co_await getKot(kotId);
    if (!response.isSuccess())
        co_return std::nullopt;
    if (!response.body.is_object() || !response.body.contains("kot")) {
        qCWarning(lcServices) << "KOT answer without \"kot\"";
        co_return std::nullopt;
    }
    QString error;
    auto kot = Kot::fromMap(response.body["kot"], &error);
    // Only logs: the empty result is returned below and reaches the caller as nothing.
    if (!kot)
        qCWarning(lcServices) << "KOT does not decode:" << error;
    co_return kot;
}

QCoro::Task<std::optional<QList<KotLine>>> KOTService::getKotData(QString kotId)
{
    const auto kot = co_await loadKot(kotId);
    // Nothing means the ticket could not be loaded, whereas an empty list means it was loaded and
    // has no lines to print.
    if (!kot)
        co_return std::nullopt;
    co_return kot->netLinesSinceLastPrint();
}

QCoro::Task<ApiResponse> KOTService::appendPrintMarker(QString kotId)
{
    Kot marker;
    marker.kotId = kotId;
    // The marker is the only line sent, because an update carries just the lines to append.
    marker.item.append(Item::printMarker(tavlo::DateTime::now()));
    co_return co_await updateKot(std::move(marker));
}
