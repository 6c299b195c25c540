/*
 * Converts JSON values and numbers to their text forms and reads numbers back. JSON is written by
 * one recursive routine that appends to a single string, and its decimals use the same short form
 * as plain doubles. Two-decimal texts are rounded on decimal digits, not with floating-point
 * arithmetic, so the result depends on the exact stored value. Reading tries a strict fast path
 * first and then Qt's parser; a failed read leaves the caller's output as it was.
 */
#include "textforms.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace tavlo {

namespace {

void appendTextForm(std::string &out, const Json &value);

// Takes the shortest digits from std::to_chars and places the point by hand. 120 arrives as
// "1.2e+02": digits "12", exponent 2, three integer places, so one zero is added and the result is
// "120.0". 0.00123 has exponent -3 and gets two zeros after "0.".
std::string shortFormUtf8(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // Zero is settled here because a comparison treats both zeros alike; only signbit tells -0.0
    // from 0.0.
    if (value == 0)
        return std::signbit(value) ? "-0.0" : "0.0";

    // Shortest round-trip digits and decimal exponent, from scientific form.
    std::array<char, 64> buf{};
    auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    std::string sci(buf.data(), end);
    const bool negative = sci.front() == '-';
    if (negative)
        sci.erase(0, 1);
    const auto ePos = sci.find('e');
    const int exponent = std::stoi(sci.substr(ePos + 1));
    std::string digits = sci.substr(0, ePos);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());

    std::string text;
    if (exponent >= 21 || exponent < -6) {
        text = digits.substr(0, 1);
        if (digits.size() > 1)
            text += "." + digits.substr(1);
        text += exponent < 0 ? "e-" : "e+";
        text += std::to_string(std::abs(exponent));
    } else if (exponent >= 0) {
        const auto intDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            text = digits + std::string(intDigits - digits.size(), '0') + ".0";
        } else {
            text = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    } else {
        text = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    return negative ? "-" + text : text;
}

// A nested list or object recurses into the same buffer. Strings go in without quotes or escapes,
// so the text "1" and the number 1 look alike and the result cannot be parsed back reliably.
void appendTextForm(std::string &out, const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        out += "null";
        break;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        break;
    case Json::value_t::number_float:
        out += shortFormUtf8(value.get<double>());
        break;
    case Json::value_t::string:
        out += value.get_ref<const std::string &>();
        break;
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto &item : value) {
            if (!first)
                out += ", ";
            first = false;
            appendTextForm(out, item);
        }
        out += ']';
        break;
    }
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto &[key, item] : value.items()) {
            if (!first)
                out += ", ";
            first = false;
            out += key;
            out += ": ";
            appendTextForm(out, item);
        }
        out += '}';
        break;
    }
    case Json::value_t::binary:
        out += "[binary]";
        break;
    }
}

} // namespace

QString textForm(const Json &value)
{
    std::string out;
    appendTextForm(out, value);
    return QString::fromStdString(out);
}

QString textFormOf(const Json &object, const char *key)
{
    // A non-object, an absent key and a stored null end up as the same "null" text, so a caller
    // cannot tell them apart.
    if (!object.is_object())
        return QStringLiteral("null");
    const auto it = object.find(key);
    return it == object.end() ? QStringLiteral("null") : textForm(*it);
}

QString shortForm(double value)
{
    return QString::fromStdString(shortFormUtf8(value));
}

QString fixed2(double value)
{
    if (!std::isfinite(value))
        return shortForm(value);
    // The exact decimal expansion of a double has at most 1074 fraction digits,
    // so this prints it without any rounding; the third fraction digit then tells
    // whether the remainder is at least half a cent.
    static thread_local std::array<char, 1500> buf{};
    const int n = std::snprintf(buf.data(), buf.size(), "%.1080f", std::fabs(value));
    std::string exact(buf.data(), static_cast<size_t>(n));
    const auto point = exact.find('.');
    // Integer digits and two decimals are kept without the point, so a carry can run straight
    // through them. 9.999 gives "999" with 9 as the next digit; the nines turn to "000", a leading
    // 1 is inserted, and "1000" becomes "10.00".
    std::string kept = exact.substr(0, point) + exact.substr(point + 1, 2);
    const bool roundUp = exact[point + 3] >= '5';
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9') {
            kept[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[static_cast<size_t>(i)];
    }
    std::string text = kept.substr(0, kept.size() - 2) + "." + kept.substr(kept.size() - 2);
    // A small negative such as -0.001 rounds to "0.00" and gets no minus sign.
    const bool isZero = text.find_first_not_of("0.") == std::string::npos;
    if (value < 0 && !isZero)
        text.insert(text.begin(), '-');
    return QString::fromStdString(text);
}

double fixed2Value(double value)
{
    return fixed2(value).toDouble();
}

double roundToDecimalPlaces(double value, int places)
{
    // The product is rounded to a double before std::round sees it, so results can differ from
    // fixed2: 2.675 at two places becomes 267.5 and then 2.68, where fixed2 gives "2.67".
    const double scale = std::pow(10.0, places);
    return std::round(value * scale) / scale;
}

namespace {

/**
 * A plain decimal ("18", "-0.76", "120.50") read without the general parser:
 * report lines hold hundreds of thousands of these. False for anything else
 * (spaces, signs, exponents, words), which the general parser then reads; both
 * give the correctly rounded double.
 */
bool plainDecimal(const QString &text, double &out)
{
    constexpr qsizetype longest = 40;
    const qsizetype n = text.size();
    if (n == 0 || n > longest)
        return false;
    std::array<char, longest> bytes{};
    qsizetype i = 0;
    if (text[0] == QLatin1Char('-'))
        bytes[i++] = '-';
    const qsizetype digitsFrom = i;
    bool point = false;
    // A point needs a digit on both sides here, so ".5" and "5." are left to the general parser.
    // Bytes keep the index of their characters, so n marks the end of both.
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            bytes[i] = char(c);
        } else if (c == u'.' && !point && i > digitsFrom && i + 1 < n) {
            point = true;
            bytes[i] = '.';
        } else {
            return false;
        }
    }
    if (n == digitsFrom)
        return false;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + n, out);
    return error == std::errc() && end == bytes.data() + n;
}

} // namespace

bool parseNumber(const QString &text, double &out)
{
    if (plainDecimal(text, out))
        return true;
    // The second attempt handles surrounding blanks and exponents; the result goes through a local
    // so that `out` changes only on success.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    bool ok = false;
    const double parsed = trimmed.toDouble(&ok);
    if (!ok)
        return false;
    out = parsed;
    return true;
}

bool numberFrom(const Json &value, double &out)
{
    // A JSON boolean does not count as a number, so true and false are refused.
    if (value.is_number()) {
        out = value.get<double>();
        return true;
    }
    if (value.is_string())
        return parseNumber(QString::fromStdString(value.get<std::string>()), out);
    return false;
}

} // namespace tavlo
