#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tavlo {

/**
 * A point in time with microsecond precision, local or UTC. QDateTime keeps
 * milliseconds only; the microsecond digits travel in pending-bill keys and line
 * times, so they are kept beside it.
 */
class DateTime
{
public:
    DateTime() = default;
    DateTime(const QDateTime &time, int microsOfMilli = 0);

    /** The current local time, with the clock's microseconds. */
    [[nodiscard]] static DateTime now();

    /**
     * Parses the ISO-8601 forms the backend and our own texts use:
     * "2024-03-05", "2024-03-05T14:07:09", "2024-03-05 14:07:09.123456",
     * a trailing "Z" or an offset ("+05:30", "+0530", "+05") for a UTC time.
     * Fractions beyond microseconds are cut. Returns nothing when the text is not one.
     */
    [[nodiscard]] static std::optional<DateTime> parse(const QString &text);

    [[nodiscard]] bool isValid() const { return m_time.isValid(); }
    [[nodiscard]] bool isUtc() const { return m_time.timeSpec() == Qt::UTC; }
    [[nodiscard]] const QDateTime &qDateTime() const { return m_time; }
    /** Microseconds beyond the millisecond, 0..999. */
    [[nodiscard]] int microsOfMilli() const { return m_micros; }

    [[nodiscard]] DateTime toLocal() const;
    [[nodiscard]] DateTime toUtc() const;

    /** "2024-03-05 14:07:09.123", "2024-03-05 14:07:09.123456", "...Z" for UTC. */
    [[nodiscard]] QString toText() const;
    /** "2024-03-05T14:07:09.123", with microseconds when not zero and "Z" for UTC. */
    [[nodiscard]] QString toIso8601() const;

    [[nodiscard]] qint64 toMicrosSinceEpoch() const;

    friend bool operator==(const DateTime &a, const DateTime &b)
    {
        return a.toMicrosSinceEpoch() == b.toMicrosSinceEpoch() && a.isUtc() == b.isUtc();
    }
    friend bool operator<(const DateTime &a, const DateTime &b)
    {
        return a.toMicrosSinceEpoch() < b.toMicrosSinceEpoch();
    }

private:
    [[nodiscard]] QString format(QChar separator) const;

    QDateTime m_time;
    int m_micros = 0;
};

} // namespace tavlo
