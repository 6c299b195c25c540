/*
 * Expands schema scripts on a copy; searching on from each replacement ends because autoKey()
 * itself contains no {SEQ}.
 */
#include "store/dialect.h"

namespace tavlo {

std::string SqlDialect::expand(std::string_view script) const
{
    std::string out(script);
    const std::string_view key = "{SEQ}";
    for (auto at = out.find(key); at != std::string::npos; at = out.find(key, at))
        out.replace(at, key.size(), autoKey());
    return out;
}

} // namespace tavlo
