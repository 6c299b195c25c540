#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

/** The kinds of order; `none` marks a product search opened outside any order. */
enum class OrderType { sale, purchase, estimate, saleReturn, none };

/** "OrderType." followed by the value's name ("OrderType.saleReturn"). */
[[nodiscard]] QString toText(OrderType type);

/** The value whose text form is `text`; nothing for any other text. */
[[nodiscard]] std::optional<OrderType> orderTypeFromText(const QString &text);

Q_DECLARE_METATYPE(OrderType)
