#include "http/body.h"

#include "core/textnum.h"
#include "core/utf8.h"
#include "http/error.h"

#include <algorithm>

namespace tavlo {

using nlohmann::json;

namespace {

// The parser refuses malformed UTF-8 itself; a NUL written as \u0000 is
// refused here, in keys and texts at any depth.
bool holdsNul(const json &v)
{
    if (v.is_string())
        return v.get_ref<const std::string &>().find('\0') != std::string::npos;
    if (v.is_object()) {
        for (const auto &[key, item] : v.items())
            if (key.find('\0') != std::string::npos || holdsNul(item))
                return true;
    } else if (v.is_array()) {
        for (const json &item : v)
            if (holdsNul(item))
                return true;
    }
    return false;
}

// How deeply arrays and objects nest in a JSON text, strings skipped: read
// before parsing, so that no recursive walk of the value (here, in the
// library, in a handler) meets a body nested thousands of levels deep.
std::size_t nestingDepth(const std::string &text)
{
    std::size_t depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

} // namespace

json parseJsonBody(const httplib::Request &req)
{
    if (req.body.size() > kMaxJsonBytes)
        throw HttpError{413, "The request body is too large"};
    if (nestingDepth(req.body) > kMaxJsonDepth)
        throw HttpError{400, "The body is nested too deeply"};
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded())
        throw HttpError{400, "Malformed JSON body"};
    if (!body.is_object())
        throw HttpError{400, "The body must be a JSON object"};
    if (holdsNul(body))
        throw HttpError{400, "A text of the body holds a NUL character"};
    return body;
}

std::string requiredText(const json &body, const char *key, std::size_t maxLength)
{
    auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        throw HttpError{400, std::string("\"") + key + "\" is required"};
    auto s = it->get<std::string>();
    if (s.size() > maxLength)
        throw HttpError{400, std::string("\"") + key + "\" is too long"};
    return s;
}

std::int64_t queryNumber(const httplib::Request &req, const char *name, std::int64_t fallback,
                         std::int64_t min, std::int64_t max)
{
    if (!req.has_param(name))
        return fallback;
    auto v = parseWholeNumber(req.get_param_value(name));
    if (!v || *v < min || *v > max)
        throw HttpError{400, std::string("\"") + name + "\" must be a whole number from " +
                                 std::to_string(min) + " to " + std::to_string(max)};
    return *v;
}

std::string trimmed(const std::string &s)
{
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

void sendJson(httplib::Response &res, int status, const nlohmann::ordered_json &body)
{
    // Text that is not UTF-8 cannot come in any more; should some be stored
    // from before, it is answered with replacement characters, not a failure.
    sendJsonText(res, status,
                 body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void sendJsonText(httplib::Response &res, int status, std::string body)
{
    res.status = status;
    // Moved in: the library's set_content would copy it.
    res.body = std::move(body);
    res.headers.erase("Content-Type");
    res.set_header("Content-Type", "application/json; charset=utf-8");
}

void sendError(httplib::Response &res, int status, const std::string &message)
{
    sendJson(res, status, nlohmann::ordered_json{{"message", message}});
}

} // namespace tavlo
