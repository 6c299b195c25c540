#pragma once

#include <QString>

#include <optional>

namespace tavlo {

/**
 * A number typed into a form field. Accepted: blanks around it, digits with at
 * most one decimal point (".5" and "5." too). Refused: a sign, an exponent,
 * separators, "nan"/"inf", more than `maxIntegerDigits` digits before the point
 * or `maxDecimals` after it. So nothing typed can ever become NaN, infinity, an
 * exponent text or an absurd magnitude on its way to the backend.
 */
struct TypedNumber
{
    enum class Problem {
        None,
        Empty,      ///< nothing but blanks
        Negative,   ///< starts with "-"
        NotANumber, ///< anything else that is not plain digits with one point
        TooLarge,   ///< too many digits before the point
        TooPrecise, ///< too many digits after the point
    };

    std::optional<double> value;
    Problem problem = Problem::None;

    [[nodiscard]] bool ok() const { return value.has_value(); }

    static TypedNumber read(const QString &text, int maxIntegerDigits = 9, int maxDecimals = 4);
};

} // namespace tavlo
