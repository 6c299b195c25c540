#include "core/textnum.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace tavlo {

std::optional<double> parseDecimalText(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty() || text.size() > 40)
        return std::nullopt;
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-')
        ++i;
    std::size_t intDigits = 0, fracDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i, ++intDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++fracDigits;
    }
    if (i != text.size() || intDigits + fracDigits == 0)
        return std::nullopt;
    std::string_view body = text;
    if (body[0] == '+')
        body.remove_prefix(1);
    double value = 0;
    auto [end, ec] =
        std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string isoTimeUtc(std::int64_t ms)
{
    std::array<char, 48> buffer;
    return std::string(isoTimeUtc(ms, buffer));
}

std::string_view isoTimeUtc(std::int64_t ms, std::array<char, 48> &buffer)
{
    using namespace std::chrono;
    sys_days day = floor<days>(sys_time<milliseconds>(milliseconds(ms)));
    year_month_day ymd(day);
    std::int64_t rest = ms - duration_cast<milliseconds>(day.time_since_epoch()).count();
    const int year = static_cast<int>(ymd.year());
    char *out = buffer.data();
    if (year < 0 || year > 9999) {
        int n = std::snprintf(out, buffer.size(), "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", year,
                              static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                              static_cast<int>(rest / 3600000), static_cast<int>(rest / 60000 % 60),
                              static_cast<int>(rest / 1000 % 60), static_cast<int>(rest % 1000));
        return {out, std::min(static_cast<std::size_t>(std::max(n, 0)), buffer.size() - 1)};
    }
    // Written digit by digit: two of these go into every product of a list.
    constexpr std::string_view pattern = "0000-00-00T00:00:00.000Z";
    pattern.copy(out, pattern.size());
    const auto put = [out](std::size_t at, std::size_t width, long long value) {
        for (std::size_t k = at + width; k-- > at; value /= 10)
            out[k] = static_cast<char>('0' + value % 10);
    };
    put(0, 4, year);
    put(5, 2, static_cast<unsigned>(ymd.month()));
    put(8, 2, static_cast<unsigned>(ymd.day()));
    put(11, 2, rest / 3600000);
    put(14, 2, rest / 60000 % 60);
    put(17, 2, rest / 1000 % 60);
    put(20, 3, rest % 1000);
    return {out, pattern.size()};
}

namespace {

// n decimal digits at text[from], when they are all there.
std::optional<int> digitsAt(std::string_view text, std::size_t from, std::size_t n)
{
    if (from + n > text.size())
        return std::nullopt;
    int v = 0;
    for (std::size_t k = from; k < from + n; ++k) {
        if (text[k] < '0' || text[k] > '9')
            return std::nullopt;
        v = v * 10 + (text[k] - '0');
    }
    return v;
}

// A time of day with an optional zone: HH:MM[:SS[.fraction]][Z|+HH:MM|+HHMM|+HH].
bool isIsoTimeOfDay(std::string_view t)
{
    auto h = digitsAt(t, 0, 2), m = digitsAt(t, 3, 2);
    if (!h || !m || t[2] != ':' || *h > 23 || *m > 59)
        return false;
    std::size_t i = 5;
    if (i < t.size() && t[i] == ':') {
        auto s = digitsAt(t, i + 1, 2);
        if (!s || *s > 60) // 60: a leap second
            return false;
        i += 3;
        if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
            std::size_t digits = 0;
            for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
                ++digits;
            if (digits == 0 || digits > 9)
                return false;
        }
    }
    std::string_view zone = t.substr(i);
    if (zone.empty() || zone == "Z")
        return true;
    if (zone[0] != '+' && zone[0] != '-')
        return false;
    auto zh = digitsAt(zone, 1, 2);
    if (!zh || *zh > 23)
        return false;
    std::string_view minutes = zone.substr(3);
    if (!minutes.empty() && minutes[0] == ':')
        minutes.remove_prefix(1);
    if (minutes.empty())
        return zone.size() == 3;
    auto zm = digitsAt(minutes, 0, 2);
    return zm && *zm <= 59 && minutes.size() == 2;
}

} // namespace

std::optional<std::string> parseIsoDate(std::string_view text)
{
    if (text.size() < 10)
        return std::nullopt;
    if (text.size() > 10 &&
        ((text[10] != 'T' && text[10] != ' ') || !isIsoTimeOfDay(text.substr(11))))
        return std::nullopt;
    auto y = digitsAt(text, 0, 4), m = digitsAt(text, 5, 2), d = digitsAt(text, 8, 2);
    if (!y || !m || !d || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    std::chrono::year_month_day ymd{std::chrono::year(*y),
                                    std::chrono::month(static_cast<unsigned>(*m)),
                                    std::chrono::day(static_cast<unsigned>(*d))};
    if (!ymd.ok())
        return std::nullopt;
    return std::string(text.substr(0, 10));
}

std::string utcDatePlusDays(std::int64_t ms, std::int64_t days)
{
    using namespace std::chrono;
    sys_days day = floor<std::chrono::days>(sys_time<milliseconds>(milliseconds(ms))) +
                   std::chrono::days(days);
    year_month_day ymd(day);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

std::optional<std::int64_t> parseWholeNumber(std::string_view text)
{
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 0)
        return std::nullopt;
    return v;
}

} // namespace tavlo
