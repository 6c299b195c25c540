#pragma once

#include "http/limits.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace tavlo {

/** Reads a JSON object body; 413 beyond kMaxJsonBytes, 400 when it is not a JSON object. */
[[nodiscard]] nlohmann::json parseJsonBody(const httplib::Request &req);

/** A required text field of a body; 400 naming it when missing, not a text or too long. */
[[nodiscard]] std::string requiredText(const nlohmann::json &body, const char *key,
                                       std::size_t maxLength = kMaxTextLength);

/**
 * A whole-number query parameter between min and max; fallback when absent,
 * 400 naming it when it is anything else.
 */
[[nodiscard]] std::int64_t queryNumber(const httplib::Request &req, const char *name,
                                       std::int64_t fallback, std::int64_t min, std::int64_t max);

/** Blanks (spaces, tabs, line ends) dropped from both ends. */
[[nodiscard]] std::string trimmed(const std::string &s);

void sendJson(httplib::Response &res, int status, const nlohmann::ordered_json &body);
/** Sends JSON text made by a JsonWriter. */
void sendJsonText(httplib::Response &res, int status, std::string body);
void sendError(httplib::Response &res, int status, const std::string &message);

} // namespace tavlo
