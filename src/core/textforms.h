#pragma once

#include <nlohmann/json.hpp>

#include <QString>

namespace tavlo {

using Json = nlohmann::ordered_json;

/**
 * The text form of a JSON value, as records keep it for loosely typed fields:
 * "null" for null, an integer without a point ("120"), a decimal in short form
 * ("120.0", "2.5"), a text as it is, "true"/"false", a list as "[a, b]" and an
 * object as "{key: value, key2: value2}" (keys and values unquoted).
 */
[[nodiscard]] QString textForm(const Json &value);

/** The text form of an object member; an absent key gives "null". */
[[nodiscard]] QString textFormOf(const Json &object, const char *key);

/** True for the texts that stand for an absent value: empty is not absent, "null" is. */
[[nodiscard]] inline bool isNullText(const QString &text)
{
    return text == QLatin1String("null");
}

/**
 * The short form of a number: the shortest text that reads back as the same
 * double, with ".0" after a whole number (1 -> "1.0", 12.600000000000001 in full).
 * Very large and very small magnitudes use an exponent ("1e+21", "1e-7").
 */
[[nodiscard]] QString shortForm(double value);

/**
 * The two-decimal text of a number, rounded from its exact binary value with
 * halves away from zero: 0.125 -> "0.13", 2.675 -> "2.67" (its binary value lies
 * below 2.675), -0.125 -> "-0.13". printf and QString::number round exact ties to
 * even, so they must not be used for money texts.
 */
[[nodiscard]] QString fixed2(double value);

/** `fixed2` read back as a number. */
[[nodiscard]] double fixed2Value(double value);

/** Rounds to `places` decimals: value * 10^places rounded halves away from zero, divided back. */
[[nodiscard]] double roundToDecimalPlaces(double value, int places = 4);

/**
 * Reads a number from a JSON value that may be a number or a numeric text
 * (" 12.5 " is accepted, "abc" and "" are not). Returns false when it is neither.
 */
[[nodiscard]] bool numberFrom(const Json &value, double &out);

/** Parses a numeric text the way the backend writes numbers; false when it is not one. */
[[nodiscard]] bool parseNumber(const QString &text, double &out);

} // namespace tavlo
