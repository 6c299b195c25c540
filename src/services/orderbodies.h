#pragma once

#include "core/datetime.h"
#include "core/textforms.h"
#include "models/order.h"

#include <QString>

#include <optional>

/**
 * The request bodies that save orders, each with its keys in the order the
 * backend reads them. A body that cannot be built (a line without its product,
 * a discount that is no number) is nothing, with the reason in `error`.
 */
namespace tavlo::bodies {

/**
 * POST "/salesOrder/new": "kotId", "orderItems" (sale form), "modeOfPayment",
 * "party", "invoiceNum", "reciverName", "businessName", "businessAddress", "gst".
 */
[[nodiscard]] std::optional<Json> salesOrder(const Order &order, const QString &invoiceNum,
                                             QString *error = nullptr);

/** POST "/purchaseOrder/new": "orderItems" (purchase form), "modeOfPayment", "party", "invoiceNum". */
[[nodiscard]] std::optional<Json> purchaseOrder(const Order &order, const QString &invoiceNum,
                                                QString *error = nullptr);

/**
 * POST "/estimate/new" and PUT "/estimate/{_id}": "orderItems" (sale form),
 * "reciverName", "businessName", "businessAddress", "gst", "estimateNum".
 */
[[nodiscard]] std::optional<Json>
estimate(const Order &order, const std::optional<QString> &estimateNum, QString *error = nullptr);

/** POST "/estimate/{_id}" (conversion to a sale): "modeOfPayment", "invoiceNum", "party". */
[[nodiscard]] Json estimateConversion(const Order &order, const QString &invoiceNum);

/**
 * POST "/salesOrder/return": "orderItems" (return form), "modeOfPayment",
 * "party", "invoiceNum", "reciverName", "businessName", "businessAddress",
 * "createdAt" (`now` as a date-time text), "gst", "user" (`userId`), "total"
 * (`totalText` as a number; a text that is no number fails).
 */
[[nodiscard]] std::optional<Json> salesReturn(const Order &order, const QString &invoiceNum,
                                              const QString &totalText, const Json &userId,
                                              const DateTime &now, QString *error = nullptr);

} // namespace tavlo::bodies
