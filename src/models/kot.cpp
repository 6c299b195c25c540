/*
 * Converts the ticket log from and to JSON and works out which quantities a ticket carries.
 * Printing is recorded as a marker line inside the same list, so both public queries only choose
 * where to end and share one backward walk to the marker before. The result therefore depends on
 * the lines staying in log order.
 */
#include "kot.h"

#include "fieldreader.h"

#include <algorithm>
#include <iterator>

using tavlo::FieldReader;
using tavlo::Json;

Item Item::printMarker(const tavlo::DateTime &now)
{
    return Item{QString::fromLatin1(kPrintedName), 0.0, now};
}

std::optional<Item> Item::fromMap(const Json &json, QString *error)
{
    FieldReader r(json, "Item");
    Item item;
    item.name = r.textForm("name");
    item.quantity = r.number("quantity", 0);
    item.createdAt = r.requiredDateTime("createdAt");
    if (r.failed()) {
        tavlo::setError(error, r.error());
        return std::nullopt;
    }
    return item;
}

Json Item::toMap() const
{
    Json json = Json::object();
    json["name"] = tavlo::jsonText(name);
    json["quantity"] = quantity;
    json["createdAt"] = tavlo::jsonText(createdAt.toText());
    return json;
}

std::optional<Kot> Kot::fromMap(const Json &json, QString *error)
{
    FieldReader r(json, "Kot");
    Kot kot;
    kot._id = r.textOrNull("_id");
    kot.kotId = r.textForm("kotId");
    // The returned flag can be ignored, because a failing line also marks the reader, which is
    // asked below.
    r.forEachInList("item", false, [&kot](const Json &element, QString *lineError) {
        auto line = Item::fromMap(element, lineError);
        if (line)
            kot.item.append(std::move(*line));
        return line.has_value();
    });
    if (r.failed()) {
        tavlo::setError(error, r.error());
        return std::nullopt;
    }
    return kot;
}

// Leaves _id out of the encoded ticket.
Json Kot::toMap() const
{
    Json lines = Json::array();
    for (const Item &line : item)
        lines.push_back(line.toMap());
    Json json = Json::object();
    json["kotId"] = tavlo::jsonText(kotId);
    json["item"] = std::move(lines);
    return json;
}

QList<KotLine> Kot::netLinesSinceLastPrint() const
{
    return netLinesBefore(static_cast<int>(item.size()));
}

QList<KotLine> Kot::linesPrintedAt(int markerIndex) const
{
    // The range test must stand before at(), which needs a valid index.
    if (markerIndex < 0 || markerIndex >= item.size() || !item.at(markerIndex).isPrintMarker())
        return {};
    return netLinesBefore(markerIndex);
}

// Expects end between 0 and the list size. With Tea +2, Printed, Tea +3, Cake +1, Tea -1 and end
// 5, the walk meets Tea -1, Cake +1, Tea +3 and stops, giving Tea 2, Cake 1.
QList<KotLine> Kot::netLinesBefore(int end) const
{
    QList<KotLine> lines;
    // The first line visited is the one before end, so a marker standing at end does not stop the
    // walk.
    for (auto it = std::make_reverse_iterator(item.cbegin() + end); it != item.crend(); ++it) {
        if (it->isPrintMarker())
            break;
        auto same = std::find_if(lines.begin(), lines.end(),
                                 [&it](const KotLine &line) { return line.name == it->name; });
        if (same != lines.end())
            same->qty += it->quantity;
        else
            lines.append(KotLine{it->name, it->quantity});
    }
    // Quantities carry four decimals: a sum such as 0.1 + 0.2 - 0.3 is 0, not 5.6e-17.
    for (KotLine &line : lines)
        line.qty = tavlo::roundToDecimalPlaces(line.qty);
    // Must follow the rounding, or a tiny positive remainder would stay as a line.
    lines.removeIf([](const KotLine &line) { return line.qty <= 0; });
    return lines;
}
