/*
 * Formats dates for views and compares days, keeping no state but one shared English locale; an
 * invalid date gives an empty text.
 */
#include "dateforms.h"

#include <QLocale>

namespace {

const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

QString DateForms::dayMonthYear(QDate date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QString DateForms::heading(QDate date)
{
    return date.isValid() ? english().toString(date, QStringLiteral("ddd, d MMM yyyy")) : QString();
}

QString DateForms::monthTitle(int month, int year)
{
    if (month < 0 || month > 11)
        return {};
    // QLocale counts months from 1 while callers count from 0, so month 2 becomes 3, "March".
    return english().standaloneMonthName(month + 1) + QLatin1Char(' ') + QString::number(year);
}

QString DateForms::isoDate(QDate date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

bool DateForms::within(QDate date, QDate first, QDate last)
{
    if (!date.isValid())
        return false;
    // An invalid bound leaves that side open: with no first day, every valid date up to the last
    // one is within.
    return (!first.isValid() || date >= first) && (!last.isValid() || date <= last);
}

QDate DateForms::today()
{
    return QDate::currentDate();
}

QDate DateForms::daysFromToday(int days)
{
    return QDate::currentDate().addDays(days);
}
