/*
 * Reads, converts and prints times held as a QDateTime plus the 0 to 999 microseconds that it
 * cannot store. Text comes in through parse and goes out through format, which toText and
 * toIso8601 call with different separators. Zone changes act on the QDateTime alone and carry the
 * microseconds over.
 */
#include "datetime.h"

#include <QRegularExpression>

#include <chrono>

namespace tavlo {

DateTime::DateTime(const QDateTime &time, int microsOfMilli) : m_time(time), m_micros(microsOfMilli)
{}

DateTime DateTime::now()
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch());
    const qint64 micros = sinceEpoch.count();
    // Splits the count in two: 1234567 microseconds become 1234 ms and 567 beyond.
    return DateTime(QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::LocalTime),
                    static_cast<int>(micros % 1000));
}

std::optional<DateTime> DateTime::parse(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*([+-]?\d{4,6})-(\d\d)-(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)?)"
        R"(\s*(Z|z|[+-]\d\d(?::?\d\d)?)?\s*$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks digits only, so 2024-02-30 gets this far and is refused here, as hour 25
    // is below.
    if (!date.isValid())
        return std::nullopt;
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // Pads on the right, then cuts to six digits: "5" gives 500000 (500 ms, 0 beyond), "1234567"
    // gives 123456 (123 ms, 456 beyond).
    const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
    const int micros = fraction.toInt();
    const QTime time(hour, minute, second, micros / 1000);
    if (!time.isValid())
        return std::nullopt;

    const QString zone = m.captured(8);
    // Without a zone the text is taken as local wall-clock time.
    if (zone.isEmpty())
        return DateTime(QDateTime(date, time, Qt::LocalTime), micros % 1000);

    QDateTime utc(date, time, Qt::UTC);
    if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) != 0) {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int offsetMinutes = digits.left(2).toInt() * 60 + digits.mid(2, 2).toInt();
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        // The offset is subtracted to reach UTC: "+05:30" is 330 minutes, so 14:07 becomes 08:37.
        // "+05" has no minute digits, which read as 0.
        utc = utc.addSecs(-sign * offsetMinutes * 60);
    }
    return DateTime(utc, micros % 1000);
}

DateTime DateTime::toLocal() const
{
    return DateTime(m_time.toLocalTime(), m_micros);
}

DateTime DateTime::toUtc() const
{
    return DateTime(m_time.toUTC(), m_micros);
}

QString DateTime::format(QChar separator) const
{
    if (!m_time.isValid())
        return QStringLiteral("null");
    QString text = m_time.toString(QStringLiteral("yyyy-MM-dd")) + separator +
                   m_time.toString(QStringLiteral("HH:mm:ss.zzz"));
    // Zero-padded to keep its place: 56 after .123 prints as .123056.
    if (m_micros != 0)
        text += QStringLiteral("%1").arg(m_micros, 3, 10, QLatin1Char('0'));
    if (isUtc())
        text += QLatin1Char('Z');
    return text;
}

QString DateTime::toText() const
{
    return format(QLatin1Char(' '));
}

QString DateTime::toIso8601() const
{
    return format(QLatin1Char('T'));
}

qint64 DateTime::toMicrosSinceEpoch() const
{
    return m_time.toMSecsSinceEpoch() * 1000 + m_micros;
}

} // namespace tavlo
