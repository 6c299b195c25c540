#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlo {

/**
 * Reads a plain decimal text such as "120", "99.5", ".5" or " 7 " (blanks
 * around it allowed). Thousands separators, exponents, "nan", "inf" and
 * anything else are refused.
 */
[[nodiscard]] std::optional<double> parseDecimalText(std::string_view text);

/** Milliseconds since the epoch as ISO-8601 UTC: 2024-03-05T14:07:09.123Z. */
[[nodiscard]] std::string isoTimeUtc(std::int64_t ms);
/** isoTimeUtc() written into buffer (no allocation); the text is valid while buffer is. */
[[nodiscard]] std::string_view isoTimeUtc(std::int64_t ms, std::array<char, 48> &buffer);

/**
 * The calendar date at the start of an ISO-8601 date or date-time text
 * ("2025-03-31" or "2025-03-31T18:30:00.000Z"), as YYYY-MM-DD. A time part,
 * when there is one, must be a valid time of day with an optional zone.
 */
[[nodiscard]] std::optional<std::string> parseIsoDate(std::string_view text);

/** The UTC calendar date days after the instant ms, as YYYY-MM-DD. */
[[nodiscard]] std::string utcDatePlusDays(std::int64_t ms, std::int64_t days);

/** A whole decimal number text without sign, such as a path segment "30". */
[[nodiscard]] std::optional<std::int64_t> parseWholeNumber(std::string_view text);

} // namespace tavlo
