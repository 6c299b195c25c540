/*
 * Builds the JSON bodies for sales, purchases, estimates and sales returns from an order. Bodies
 * with order lines share lines(), which encodes them in the form the document needs, and yield
 * nothing with an error text when a line fails. The estimate conversion has no lines and therefore
 * always yields a body.
 */
#include "orderbodies.h"

#include "models/fieldreader.h"

#include <cmath>

namespace tavlo::bodies {

namespace {

enum class LineForm { sale, purchase, saleReturn };

// Encodes all lines or none, in the order's sequence. If the second of three lines is missing, the
// first one's encoding is dropped and the caller gets nothing, so a shortened document is never
// sent.
std::optional<Json> lines(const Order &order, LineForm form, QString *error)
{
    Json list = Json::array();
    for (const auto &line : order.orderItems) {
        if (!line) {
            setError(error, QStringLiteral("Order: a line is missing"));
            return std::nullopt;
        }
        std::optional<Json> map;
        switch (form) {
        case LineForm::sale:
            map = line->toSaleMap(error);
            break;
        case LineForm::purchase:
            // The purchase form takes no error target, unlike the other two, so a failure here
            // would leave no text.
            map = line->toPurchaseMap();
            break;
        case LineForm::saleReturn:
            map = line->toSaleReturnMap(error);
            break;
        }
        if (!map)
            return std::nullopt;
        list.push_back(std::move(*map));
    }
    return list;
}

// An order without payments gives an empty array rather than null.
Json payments(const Order &order)
{
    Json list = Json::array();
    for (const auto &entry : order.modeOfPayment)
        list.push_back(entry);
    return list;
}

} // namespace

// The only one of these bodies that names the pending bill's "kotId".
std::optional<Json> salesOrder(const Order &order, const QString &invoiceNum, QString *error)
{
    auto items = lines(order, LineForm::sale, error);
    if (!items)
        return std::nullopt;
    Json body = Json::object();
    body["kotId"] = jsonText(order.kotId);
    body["orderItems"] = std::move(*items);
    body["modeOfPayment"] = payments(order);
    body["party"] = order.partyId();
    body["invoiceNum"] = jsonText(invoiceNum);
    body["reciverName"] = jsonText(order.reciverName);
    body["businessName"] = jsonText(order.businessName);
    body["businessAddress"] = jsonText(order.businessAddress);
    body["gst"] = jsonText(order.gst);
    return body;
}

std::optional<Json> purchaseOrder(const Order &order, const QString &invoiceNum, QString *error)
{
    auto items = lines(order, LineForm::purchase, error);
    if (!items)
        return std::nullopt;
    Json body = Json::object();
    body["orderItems"] = std::move(*items);
    body["modeOfPayment"] = payments(order);
    body["party"] = order.partyId();
    body["invoiceNum"] = jsonText(invoiceNum);
    return body;
}

// The number is optional because an update passes on whatever the order holds, while a new
// estimate brings its own. Payments and party are left out here and follow with the conversion.
std::optional<Json> estimate(const Order &order, const std::optional<QString> &estimateNum,
                             QString *error)
{
    auto items = lines(order, LineForm::sale, error);
    if (!items)
        return std::nullopt;
    Json body = Json::object();
    body["orderItems"] = std::move(*items);
    body["reciverName"] = jsonText(order.reciverName);
    body["businessName"] = jsonText(order.businessName);
    body["businessAddress"] = jsonText(order.businessAddress);
    body["gst"] = jsonText(order.gst);
    body["estimateNum"] = jsonText(estimateNum);
    return body;
}

// Sends no lines, since the request's path already names the stored estimate.
Json estimateConversion(const Order &order, const QString &invoiceNum)
{
    Json body = Json::object();
    body["modeOfPayment"] = payments(order);
    body["invoiceNum"] = jsonText(invoiceNum);
    body["party"] = order.partyId();
    return body;
}

std::optional<Json> salesReturn(const Order &order, const QString &invoiceNum,
                                const QString &totalText, const Json &userId, const DateTime &now,
                                QString *error)
{
    double total = 0;
    // The total arrives as text but is sent as a number, so it is checked before any line is
    // encoded. Infinity and NaN are refused even if they parse, because JSON has no number for
    // them.
    if (!parseNumber(totalText, total) || !std::isfinite(total)) {
        setError(error,
                 QStringLiteral("Sales return: the total \"%1\" is no number").arg(totalText));
        return std::nullopt;
    }
    auto items = lines(order, LineForm::saleReturn, error);
    if (!items)
        return std::nullopt;
    Json body = Json::object();
    body["orderItems"] = std::move(*items);
    body["modeOfPayment"] = payments(order);
    body["party"] = order.partyId();
    body["invoiceNum"] = jsonText(invoiceNum);
    body["reciverName"] = jsonText(order.reciverName);
    body["businessName"] = jsonText(order.businessName);
    body["businessAddress"] = jsonText(order.businessAddress);
    // The time is the caller's, so building the body twice with the same arguments gives the same
    // "createdAt".
    body["createdAt"] = jsonText(now.toText());
    body["gst"] = jsonText(order.gst);
    // Placed in the body as given, without a check or conversion.
    body["user"] = userId;
    body["total"] = total;
    return body;
}

} // namespace tavlo::bodies
