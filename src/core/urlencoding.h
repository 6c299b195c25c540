#pragma once

#include <QString>

namespace tavlo {

/**
 * Encodes a value as one URL path segment: everything but the unreserved
 * characters is percent-encoded, so "/", "?", "#", "%", blanks and colons in an
 * id can never change the path ("1/../x" becomes "1%2F..%2Fx").
 * "." and ".." on their own are encoded too, so a segment never walks up.
 */
[[nodiscard]] QString encodePathSegment(const QString &value);

/** Encodes a query-string key or value (application/x-www-form-urlencoded style, blank as %20). */
[[nodiscard]] QString encodeQueryComponent(const QString &value);

} // namespace tavlo
