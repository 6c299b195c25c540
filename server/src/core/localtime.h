#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace date {
class time_zone;
}

namespace tavlo {

/**
 * The shops' clocks. Clients send times of day without a zone (an expense's
 * date, a report period's end): they are read in this zone, stored as
 * instants (microseconds since the epoch) and written back in it.
 */
class LocalTime
{
public:
    /** Throws std::invalid_argument for a name the system's time zone database lacks. */
    explicit LocalTime(const std::string &zoneName);

    [[nodiscard]] const std::string &zoneName() const { return m_name; }

    /**
     * Reads an ISO-8601 date or date-time: "2024-03-05", "2024-03-05T14:07",
     * "2024-03-05 14:07:09.123456", with "Z" or an offset ("+05:30", "+0530",
     * "+05") for a time in another zone; without one it is a time of this
     * zone (a time skipped by a clock change counts as the moment of the
     * change, a repeated one as its first occurrence). Digits beyond
     * microseconds are cut. Nothing when the text is not such a date.
     */
    [[nodiscard]] std::optional<std::int64_t> parse(std::string_view text) const;

    /**
     * The instant in this zone without a zone designator, milliseconds always
     * and microseconds when not zero: "2024-03-05T14:07:09.123",
     * "2024-03-05T14:07:09.123456".
     */
    [[nodiscard]] std::string format(std::int64_t micros) const;

    /** The instant this zone's calendar day starts, for a day "YYYY-MM-DD"; nothing when malformed. */
    [[nodiscard]] std::optional<std::int64_t> dayStart(std::string_view day) const;

    /** Whether the system's time zone database knows the zone. */
    [[nodiscard]] static bool known(const std::string &zoneName);

private:
    std::string m_name;
    const date::time_zone *m_zone;
};

} // namespace tavlo
