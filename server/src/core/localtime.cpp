/*
 * Converts between date texts and microseconds since 1970 in UTC, using one named time zone. The
 * constructor looks the zone up once, and the other conversions rely on that pointer being set.
 * parse moves a single position through the text with the helpers digits and take, and accepts a
 * date alone, a date with a time, and an optional UTC offset. format goes the other way and writes
 * local time without an offset, which parse reads as local time again. dayStart is parse limited
 * to a plain date.
 */
#include "core/localtime.h"

#include <date/tz.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace tavlo {

using namespace std::chrono;
using Micros = date::sys_time<microseconds>;

namespace {

// Reads exactly n digits at text[at...]; moves at past them.
std::optional<int> digits(std::string_view text, std::size_t &at, std::size_t n)
{
    // On failure the position stays where it was. Signs and spaces are refused, since each
    // character must be a digit.
    if (at + n > text.size())
        return std::nullopt;
    int v = 0;
    for (std::size_t k = at; k < at + n; ++k) {
        if (text[k] < '0' || text[k] > '9')
            return std::nullopt;
        v = v * 10 + (text[k] - '0');
    }
    at += n;
    return v;
}

// Moves on only when the character matches, so callers can try alternatives one after another.
bool take(std::string_view text, std::size_t &at, char c)
{
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

const date::time_zone *locate(const std::string &name)
{
    try {
        // The library throws for an unknown name. Turning that into a null pointer lets known()
        // answer false and lets the constructor choose its own error.
        return date::locate_zone(name);
    } catch (const std::exception &) {
        return nullptr;
    }
}

} // namespace

LocalTime::LocalTime(const std::string &zoneName) : m_name(zoneName), m_zone(locate(zoneName))
{
    if (!m_zone)
        throw std::invalid_argument("unknown time zone \"" + zoneName + "\"");
}

bool LocalTime::known(const std::string &zoneName)
{
    return locate(zoneName) != nullptr;
}

std::optional<std::int64_t> LocalTime::parse(std::string_view text) const
{
    if (text.size() > 64)
        return std::nullopt;
    std::size_t at = 0;
    auto y = digits(text, at, 4);
    if (!y || !take(text, at, '-'))
        return std::nullopt;
    auto mo = digits(text, at, 2);
    if (!mo || !take(text, at, '-'))
        return std::nullopt;
    auto d = digits(text, at, 2);
    if (!d)
        return std::nullopt;
    const date::year_month_day ymd{date::year(*y), date::month(static_cast<unsigned>(*mo)),
                                   date::day(static_cast<unsigned>(*d))};
    // Catches dates that have the right form but do not exist, such as 2023-02-29.
    if (!ymd.ok())
        return std::nullopt;

    int hour = 0, minute = 0, second = 0;
    std::int64_t micros = 0;
    // Without a time part the clock stays at midnight. Once there is a separator, hours and
    // minutes are required and seconds are optional.
    if (take(text, at, 'T') || take(text, at, ' ')) {
        auto h = digits(text, at, 2);
        if (!h || !take(text, at, ':'))
            return std::nullopt;
        auto mi = digits(text, at, 2);
        if (!mi)
            return std::nullopt;
        hour = *h;
        minute = *mi;
        if (take(text, at, ':')) {
            auto s = digits(text, at, 2);
            if (!s)
                return std::nullopt;
            second = *s;
            if (take(text, at, '.') || take(text, at, ',')) {
                // The first fraction digit is worth 100000 microseconds, so ".5" gives 500000.
                // After six digits place reaches 0 and further digits are read but add nothing:
                // ".1234567" gives 123456.
                int place = 100000;
                std::size_t count = 0;
                while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                    micros += (text[at] - '0') * place;
                    place /= 10;
                    ++at;
                    ++count;
                }
                if (count == 0)
                    return std::nullopt;
            }
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
    }
    const auto wallClock = date::local_days(ymd) + hours(hour) + minutes(minute) + seconds(second) +
                           microseconds(micros);

    if (at == text.size()) {
        // Without an offset the time is local to the zone. When clocks go back and a time occurs
        // twice, the first one is taken; a time skipped when clocks go forward gives the moment of
        // the change.
        const auto instant = m_zone->to_sys(wallClock, date::choose::earliest);
        return instant.time_since_epoch().count();
    }
    if (take(text, at, 'Z') || take(text, at, 'z')) {
        if (at != text.size())
            return std::nullopt;
        // The text was UTC already, so the count is used as it is and the zone plays no part.
        return wallClock.time_since_epoch().count();
    }
    // Read before take moves past the sign. There is a character here, as the end of the text was
    // handled above.
    const bool negative = text[at] == '-';
    if (!take(text, at, '+') && !take(text, at, '-'))
        return std::nullopt;
    auto offsetHours = digits(text, at, 2);
    if (!offsetHours)
        return std::nullopt;
    int offsetMinutes = 0;
    if (at < text.size()) {
        // The colon is optional, so +05:30, +0530 and +05 are all accepted, but "+05:" fails
        // because digits must follow.
        take(text, at, ':');
        auto m = digits(text, at, 2);
        if (!m || at != text.size())
            return std::nullopt;
        offsetMinutes = *m;
    }
    if (*offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    const auto offset = hours(*offsetHours) + minutes(offsetMinutes);
    // The offset is how far local time is ahead of UTC, so it is subtracted: 05:30 at +05:30 is
    // 00:00 UTC.
    const auto utc = wallClock.time_since_epoch() - (negative ? -offset : offset);
    return duration_cast<microseconds>(utc).count();
}

std::string LocalTime::format(std::int64_t micros) const
{
    const auto local = m_zone->to_local(Micros(microseconds(micros)));
    // floor rounds down for times before 1970 as well, so the time since midnight is never
    // negative.
    const auto day = floor<date::days>(local);
    const date::year_month_day ymd(day);
    const auto sinceMidnight = local - day;
    const auto us = sinceMidnight.count();
    char buf[48];
    std::snprintf(
        buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lld", static_cast<int>(ymd.year()),
        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
        static_cast<long long>(us / 3600000000), static_cast<long long>(us / 60000000 % 60),
        static_cast<long long>(us / 1000000 % 60), static_cast<long long>(us / 1000 % 1000));
    std::string out = buf;
    // The second three digits appear only when needed. 3723004005 microseconds after midnight
    // gives 01:02:03.004 and then 005, while 3723004000 stops at 01:02:03.004.
    if (us % 1000 != 0) {
        std::snprintf(buf, sizeof buf, "%03lld", static_cast<long long>(us % 1000));
        out += buf;
    }
    return out;
}

std::optional<std::int64_t> LocalTime::dayStart(std::string_view day) const
{
    // Ten characters leave room for YYYY-MM-DD and nothing more, so parse cannot accept a time or
    // an offset here. The result is midnight in the zone, or the moment of the clock change if
    // midnight is skipped that day.
    if (day.size() != 10)
        return std::nullopt;
    return parse(day);
}

} // namespace tavlo
