/*
 * Fetches party lists, runs the type-ahead search and sends party changes. List answers and search
 * answers pass through one decoder and differ only in the key it looks under: "data" for the two
 * credit lists, "allParty" for the search. The type-ahead filters the text first, then searches,
 * then decodes, and flattens a failure to an empty list, while the create, update and delete calls
 * return the raw answer.
 */
#include "partyservice.h"

#include "core/logging.h"
#include "core/urlencoding.h"
#include "models/fieldreader.h"

#include <QRegularExpression>

using tavlo::Json;

std::optional<QList<Party>> PartyService::decodeList(const Json &body, const char *key,
                                                     QString *error)
{
    if (!body.is_object() || !body.contains(key) || !body[key].is_array()) {
        tavlo::setError(error, QStringLiteral("no list under \"%1\"").arg(QLatin1String(key)));
        return std::nullopt;
    }
    QList<Party> parties;
    // An empty array still yields an empty list, which callers can tell from nothing.
    for (const Json &element : body[key]) {
        QString why;
        auto party = Party::fromMap(element, &why);
        if (!party) {
            tavlo::setError(error, why);
            return std::nullopt;
        }
        parties.append(std::move(*party));
    }
    return parties;
}

// The path is taken by value because the coroutine still needs it for the warning after the
// request has suspended it.
QCoro::Task<std::optional<QList<Party>>> PartyService::getList(QString path)
{
    const ApiResponse response = co_await m_api.getRequest(path);
    if (!response.isSuccess())
        co_return std::nullopt;
    QString error;
    auto parties = decodeList(response.body, "data", &error);
    if (!parties)
        qCWarning(lcServices) << path << "answer does not decode:" << error;
    co_return parties;
}

QCoro::Task<std::optional<QList<Party>>> PartyService::getCreditSaleParties()
{
    return getList(QStringLiteral("/party/sale/credit"));
}

QCoro::Task<std::optional<QList<Party>>> PartyService::getCreditPurchaseParties()
{
    return getList(QStringLiteral("/party/purchase/credit"));
}

// The text goes out as given here; suggestions trims it before calling.
QCoro::Task<ApiResponse> PartyService::getSearch(QString text, QString type)
{
    return m_api.getRequest(QStringLiteral("/party/search"),
                            {{QStringLiteral("searchQuery"), text},
                             {QStringLiteral("limit"), QString::number(searchLimit)},
                             {QStringLiteral("type"), type}});
}

std::optional<QList<Party>> PartyService::searchResults(const ApiResponse &response)
{
    if (!response.isSuccess())
        return std::nullopt;
    QString error;
    auto parties = decodeList(response.body, "allParty", &error);
    if (!parties)
        qCWarning(lcServices) << "party search answer does not decode:" << error;
    return parties;
}

bool PartyService::wantsSuggestions(const QString &text)
{
    // The pattern is tested on the trimmed text: " 98765 " and "+91" are whole numbers and are
    // refused, while "98765 43210" and "12 Main" contain other characters and do ask the server.
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && !wholeNumber.match(trimmed).hasMatch();
}

QCoro::Task<QList<Party>> PartyService::suggestions(QString text, PartyKind kind)
{
    if (!wantsSuggestions(text))
        co_return QList<Party>();
    // The trimmed text is sent, the same form that wantsSuggestions judged.
    const ApiResponse response = co_await getSearch(text.trimmed(), partyTypeText(kind));
    co_return searchResults(response).value_or(QList<Party>());
}

QCoro::Task<ApiResponse> PartyService::createParty(PartyInput input)
{
    return m_api.postRequest(QStringLiteral("/party/new"), input.toMap());
}

QCoro::Task<ApiResponse> PartyService::updateParty(PartyInput input)
{
    // The id in the input names the party to change, so it must be set before the call.
    return m_api.putRequest(QStringLiteral("/update/party/") +
                                tavlo::encodePathSegment(input.id.value_or(QString())),
                            input.toMap());
}

QCoro::Task<ApiResponse> PartyService::deleteParty(Party party)
{
    return m_api.deleteRequest(QStringLiteral("/del/party/") +
                               tavlo::encodePathSegment(party._id.value_or(QString())));
}
