#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace tavlo {

/** Checks of single values of order, ticket and bill bodies; each failure is a BadRequest naming `field`. */
namespace fields {

[[noreturn]] void bad(const std::string &field, const std::string &what);

/** The member `key` of an object, or nullptr. */
[[nodiscard]] const nlohmann::json *member(const nlohmann::json &object, const char *key);

/**
 * A price, quantity or amount: a finite JSON number from 0 to kMaxAmount or,
 * when `textAllowed`, a decimal text such as "0".
 */
double amount(const nlohmann::json *value, const std::string &field, bool textAllowed);

/**
 * A discount or tax value as the app sends it: a text holding a decimal,
 * "" or "null", a number, or null (absent gives null). Kept as sent.
 */
[[nodiscard]] nlohmann::ordered_json numberText(const nlohmann::json *value,
                                                const std::string &field);

/** A text of at most `maxLength` bytes, or null (absent gives null). */
[[nodiscard]] nlohmann::ordered_json optionalText(const nlohmann::json *value,
                                                  const std::string &field, std::size_t maxLength);

} // namespace fields
} // namespace tavlo
