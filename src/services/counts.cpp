/*
 * Reads document counts from backend answers and offers them as one callback that picks the order
 * service by kind. A failed request and an unusable answer both come out as nothing, so callers
 * cannot mistake them for a count of 0.
 */
#include "counts.h"

#include "core/logging.h"
#include "estimateservice.h"
#include "purchaseservice.h"
#include "salesservice.h"

#include <cmath>

namespace tavlo {

std::optional<qint64> countFrom(const ApiResponse &response, const char *key)
{
    if (!response.isSuccess())
        return std::nullopt;
    const Json &body = response.body;
    if (!body.is_object() || !body.contains(key)) {
        qCWarning(lcServices) << "count answer without" << key;
        return std::nullopt;
    }
    const Json &value = body[key];
    // A negative integer falls through to the warning below, as it is not a float either.
    if (value.is_number_integer() && value.get<qint64>() >= 0)
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Accepts a count written as a float: 12.0 gives 12, while 12.5 is refused. The upper
        // bound keeps the value where doubles hold whole numbers exactly and the cast cannot
        // overflow.
        if (std::isfinite(number) && number >= 0 && number < 9.0e15 && std::floor(number) == number)
            return static_cast<qint64>(number);
    }
    qCWarning(lcServices) << "count" << key << "is no whole number";
    return std::nullopt;
}

namespace {

QCoro::Task<std::optional<qint64>> readBackendCount(ApiV1Service api, documents::CountKind kind)
{
    switch (kind) {
    case documents::CountKind::sales:
        co_return countFrom(co_await SalesService(api).getNumberOfSales(), "numSales");
    case documents::CountKind::purchases:
        co_return countFrom(co_await PurchaseService(api).getNumberOfPurchases(), "numPurchases");
    case documents::CountKind::estimates:
        co_return countFrom(co_await EstimateService(api).getNumberOfEstimates(), "numEstimates");
    }
    co_return std::nullopt;
}

} // namespace

documents::CountReader backendCountReader(ApiV1Service api)
{
    // The service is captured by copy, so the reader stays usable after this function returns.
    return [api](documents::CountKind kind) {
        return readBackendCount(api, kind);
    };
}

} // namespace tavlo
