/*
 * Reads the idempotency key and operation name of a save from a call, and writes the finished
 * answer back as JSON.
 */
#include "routes/saves.h"

#include "http/error.h"

#include <algorithm>
#include <cctype>

namespace tavlo {

SaveRequest saveRequest(const Call &call)
{
    SaveRequest request;
    request.operation = call.req.method + " " + call.req.path;
    // A call without the header is accepted: its request carries the operation and an untouched
    // key.
    if (!call.req.has_header("Idempotency-Key"))
        return request;
    const std::string key = call.req.get_header_value("Idempotency-Key");
    const bool wellFormed =
        !key.empty() && key.size() <= 128 && std::all_of(key.begin(), key.end(), [](char ch) {
            // std::isalnum is undefined for negative values, which a plain char can hold for bytes
            // above 127.
            const auto c = static_cast<unsigned char>(ch);
            return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == ':';
        });
    if (!wellFormed)
        throw HttpError{400, "\"Idempotency-Key\" must be 1 to 128 letters, digits, '-', '_', "
                             "'.' or ':'"};
    request.key = key;
    return request;
}

void sendAnswer(Call &call, const Answer &answer)
{
    call.res.status = answer.status;
    call.res.set_content(answer.body, "application/json; charset=utf-8");
}

} // namespace tavlo
