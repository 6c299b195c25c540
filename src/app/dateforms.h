#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

/**
 * The date texts and day arithmetic the views show, in one place (QML
 * singleton `DateForms`): views format no dates themselves. Texts are in
 * English (United States), whatever the system's language.
 */
class DateForms final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(DateForms)

public:
    explicit DateForms(QObject *parent = nullptr) : QObject(parent) {}

    /** Day/month/year without leading zeros: 5/3/2025. Empty for an invalid date. */
    Q_INVOKABLE static QString dayMonthYear(QDate date);
    /** The picker's heading: "Wed, 5 Mar 2025". */
    Q_INVOKABLE static QString heading(QDate date);
    /** "March 2025" for month 0 (January) to 11 and a year. */
    Q_INVOKABLE static QString monthTitle(int month, int year);
    /** ISO form "2025-03-05". */
    Q_INVOKABLE static QString isoDate(QDate date);
    /** True when `date` lies within `first` and `last`, both days included. */
    Q_INVOKABLE static bool within(QDate date, QDate first, QDate last);
    Q_INVOKABLE static bool sameDay(QDate a, QDate b) { return a == b; }
    /** Today and `days` days from today (negative for the past). */
    Q_INVOKABLE static QDate today();
    Q_INVOKABLE static QDate daysFromToday(int days);
};
