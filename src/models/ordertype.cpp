/*
 * Translates order kinds to texts and back through one table, which keeps the two directions in
 * step.
 */
#include "ordertype.h"

#include <array>
#include <utility>

namespace {

// A new kind needs a row here and a larger array size; without its row, toText would give
// "OrderType.none".
constexpr std::array<std::pair<OrderType, const char *>, 5> kNames{{
    {OrderType::sale, "sale"},
    {OrderType::purchase, "purchase"},
    {OrderType::estimate, "estimate"},
    {OrderType::saleReturn, "saleReturn"},
    {OrderType::none, "none"},
}};

} // namespace

QString toText(OrderType type)
{
    for (const auto &[value, name] : kNames) {
        if (value == type)
            return QStringLiteral("OrderType.") + QLatin1String(name);
    }
    return QStringLiteral("OrderType.none");
}

std::optional<OrderType> orderTypeFromText(const QString &text)
{
    for (const auto &[value, name] : kNames) {
        if (text == QStringLiteral("OrderType.") + QLatin1String(name))
            return value;
    }
    return std::nullopt;
}
