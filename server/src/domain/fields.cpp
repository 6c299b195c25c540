/*
 * Checks one JSON value at a time and either returns it or throws through bad(), which does not
 * return, so the code after a failed check may rely on what was checked. amount() yields a double,
 * while numberText() and optionalText() hand back the JSON value unchanged, or null when it is
 * absent. Callers usually fetch the value with member() first.
 */
#include "domain/fields.h"

#include "core/textnum.h"
#include "domain/errors.h"
#include "domain/order.h"

#include <cmath>
#include <cstdlib>

namespace tavlo::fields {

using json = nlohmann::json;

namespace {

/** A text whose value is a number as the app writes it: a decimal, "", or "null". */
bool isNumberText(const std::string &s)
{
    if (s.empty() || s == "null" || parseDecimalText(s))
        return true;
    // Full-precision texts may come with an exponent (1.5e-05); "nan" and "inf" may not.
    char *end = nullptr;
    // `end` must reach the last byte, so "12abc" fails, and "1e999" fails because it overflows to
    // infinity. The letter test is still needed for hexadecimal such as "0x1F", which strtod reads
    // as a finite number.
    const double x = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(x) &&
           s.find_first_of("xXnNiI") == std::string::npos;
}

} // namespace

void bad(const std::string &field, const std::string &what)
{
    throw BadRequest("\"" + field + "\" " + what);
}

// A key that holds JSON null gives a pointer to that null, not nullptr, so callers that accept
// null test for both.
const json *member(const json &object, const char *key)
{
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

double amount(const json *v, const std::string &field, bool textAllowed)
{
    if (!v)
        bad(field, "is required");
    double x = 0;
    if (v->is_number()) {
        x = v->get<double>();
    } else if (textAllowed && v->is_string()) {
        auto parsed = parseDecimalText(v->get_ref<const std::string &>());
        if (!parsed)
            bad(field, "must be a number of 0 or more");
        // Parsed text still passes the range checks below, just as a JSON number does.
        x = *parsed;
    } else {
        bad(field, "must be a number of 0 or more");
    }
    if (!std::isfinite(x) || x < 0)
        bad(field, "must be a number of 0 or more");
    if (x > kMaxAmount)
        bad(field, "is too large");
    return x;
}

nlohmann::ordered_json numberText(const json *v, const std::string &field)
{
    if (!v || v->is_null())
        return nullptr;
    if (v->is_number()) {
        if (!std::isfinite(v->get<double>()))
            bad(field, "must be a number");
        return *v;
    }
    // The length is tested first, so at most 64 bytes are ever parsed.
    if (!v->is_string() || v->get_ref<const std::string &>().size() > 64 ||
        !isNumberText(v->get_ref<const std::string &>()))
        bad(field, "must be a number or a text holding one");
    return *v;
}

nlohmann::ordered_json optionalText(const json *v, const std::string &field, std::size_t maxLength)
{
    if (!v || v->is_null())
        return nullptr;
    if (!v->is_string())
        bad(field, "must be a text");
    if (v->get_ref<const std::string &>().size() > maxLength)
        bad(field, "is too long");
    return *v;
}

} // namespace tavlo::fields
