#pragma once

#include "documents/checkoutdocuments.h"
#include "net/apiv1service.h"

#include <optional>

namespace tavlo {

/**
 * The count under `key` ("numSales", "numPurchases", "numEstimates") of a
 * count answer: a whole number of at least 0. Nothing when the request failed
 * or the answer has no such number.
 */
[[nodiscard]] std::optional<qint64> countFrom(const ApiResponse &response, const char *key);

/**
 * The counts as the printed documents read them: "/salesNum", "/purchasesNum"
 * or "/estimatesNum" through the order services; nothing on a failure.
 */
[[nodiscard]] documents::CountReader backendCountReader(ApiV1Service api = {});

} // namespace tavlo
