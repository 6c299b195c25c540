/*
 * Converts orders between JSON and Order objects. Both decoders pass one FieldReader through the
 * helper functions, which record a bad value in it and carry on, so the check of r.failed() at the
 * end decides whether the order is handed out. Encoding goes through toMapForCopy, and
 * copyThroughCopyForm feeds that result back into fromMap. A field therefore survives a copy only
 * if the first writes it in a shape the second reads.
 */
#include "order.h"

#include "fieldreader.h"

using tavlo::FieldReader;
using tavlo::Json;
using tavlo::jsonText;

namespace {

// The list is required, and a line that does not decode stops with the error its own decoder set.
// Each line becomes a new shared object, so two decoded orders never share lines.
void readLines(FieldReader &r, OrderItemList &lines)
{
    r.forEachInList("orderItems", true, [&lines](const Json &element, QString *error) {
        auto line = OrderItemInput::fromMap(element, error);
        if (line)
            lines.append(std::make_shared<OrderItemInput>(std::move(*line)));
        return line.has_value();
    });
}

// Entries are kept as raw JSON and checked only for being objects; their keys are not looked at.
// Unlike the lines, the list itself may be missing.
void readPayments(FieldReader &r, std::vector<Json> &payments)
{
    r.forEachInList("modeOfPayment", false, [&payments](const Json &element, QString *error) {
        if (!element.is_object())
            return tavlo::setError(error, QStringLiteral("a payment entry must be an object"));
        payments.push_back(element);
        return true;
    });
}

// A missing or non-object "user" gives no user and no failure, but an object that does not decode
// fails the whole order through the reader.
std::optional<User> readUser(FieldReader &r)
{
    const Json *user = r.find("user");
    if (user == nullptr || !user->is_object())
        return std::nullopt;
    QString error;
    auto decoded = User::fromMMap(*user, &error);
    if (!decoded)
        r.failNested("user", error);
    return decoded;
}

// Without the key the order gets the current time. With nullTextIsAbsent the text "null" does too;
// otherwise it goes on to the parser like any other text.
tavlo::DateTime readCreatedAt(FieldReader &r, bool nullTextIsAbsent)
{
    if (r.isAbsent("createdAt"))
        return tavlo::DateTime::now();
    const QString text = r.textForm("createdAt");
    if (nullTextIsAbsent && tavlo::isNullText(text))
        return tavlo::DateTime::now();
    const auto parsed = tavlo::DateTime::parse(text);
    if (!parsed) {
        r.fail(QStringLiteral("\"createdAt\" is not an ISO-8601 date-time: \"%1\"").arg(text));
        // Placeholder value only: the failure just recorded makes the caller drop the order.
        return {};
    }
    return *parsed;
}

} // namespace

std::optional<Order> Order::fromMap(const Json &json, QString *error)
{
    FieldReader r(json, "Order");
    Order order;
    order.kotId = r.textForm("kotId");
    order._id = r.textForm("_id");
    readLines(r, order.orderItems);
    readPayments(r, order.modeOfPayment);
    order.id = r.textOrNull("id");
    // A "party" that is not an object, such as the bare id toMapForCopy writes, is passed over
    // without failure.
    if (const Json *party = r.find("party"); party != nullptr && party->is_object()) {
        QString partyError;
        order.party = Party::fromMap(*party, &partyError);
        if (!order.party)
            r.failNested("party", partyError);
    }
    order.user = readUser(r);
    order.invoiceNum = r.textOrNull("invoiceNum");
    order.estimateNum = r.textForm("estimateNum");
    order.createdAt = readCreatedAt(r, true);
    order.total = r.textForm("total");
    const QString empty = QLatin1String("");
    order.businessName = r.text("businessName", empty);
    order.businessAddress = r.text("businessAddress", empty);
    order.reciverName = r.text("reciverName", empty);
    order.gst = r.text("gst", empty);
    order.tableNo = r.textForm("tableNo");
    // Must stay after the last read, since fields read before it may hold placeholders.
    if (r.failed()) {
        tavlo::setError(error, r.error());
        return std::nullopt;
    }
    return order;
}

std::optional<Order> Order::fromMapForParty(const Json &json, QString *error)
{
    FieldReader r(json, "Order");
    Order order;
    order._id = r.textForm("_id");
    readLines(r, order.orderItems);
    readPayments(r, order.modeOfPayment);
    order.id = r.textOrNull("id");
    order.user = readUser(r);
    order.createdAt = readCreatedAt(r, false);
    order.total = r.textForm("total");
    Party party;
    party._id = order._id;
    order.party = party;
    order.tableNo = QStringLiteral("-1");
    if (r.failed()) {
        tavlo::setError(error, r.error());
        return std::nullopt;
    }
    return order;
}

// All or nothing: one null line, or one whose toMapCopy fails (for instance for want of a
// product), leaves no map at all.
std::optional<Json> Order::toMapForCopy(QString *error) const
{
    Json lines = Json::array();
    for (const auto &line : orderItems) {
        if (!line) {
            tavlo::setError(error, QStringLiteral("Order: a line is missing"));
            return std::nullopt;
        }
        auto map = line->toMapCopy(error);
        if (!map)
            return std::nullopt;
        lines.push_back(std::move(*map));
    }
    Json payments = Json::array();
    for (const Json &payment : modeOfPayment)
        payments.push_back(payment);

    Json map = Json::object();
    map["id"] = jsonText(id);
    map["kotId"] = jsonText(kotId);
    map["orderItems"] = std::move(lines);
    map["modeOfPayment"] = std::move(payments);
    map["party"] = partyId();
    map["reciverName"] = jsonText(reciverName);
    map["businessName"] = jsonText(businessName);
    map["businessAddress"] = jsonText(businessAddress);
    map["gst"] = jsonText(gst);
    map["tableNo"] = jsonText(tableNo);
    return map;
}

// The copy holds only what the copy form carries. "createdAt" is not written, so the copy is dated
// at the moment of copying, and "party" is written as an id, so the copy has no party.
std::shared_ptr<Order> Order::copyThroughCopyForm(QString *error) const
{
    const auto map = toMapForCopy(error);
    if (!map)
        return nullptr;
    auto copy = fromMap(*map, error);
    return copy ? std::make_shared<Order>(std::move(*copy)) : nullptr;
}

Json Order::partyId() const
{
    return party ? jsonText(party->_id) : Json(nullptr);
}
