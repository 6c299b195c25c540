#pragma once

#include "models/reportinput.h"
#include "pageobject.h"
#include "state/reportcubit.h"

#include <QDate>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

/**
 * "Reports": a report kind (six boxes acting as one choice), a start and an
 * end date, and "View". View checks the dates (not needed for stock), asks
 * for the PIN when the lock is on and the period is not the server's today,
 * then loads the report and opens the report table with its rows. While a
 * report loads the page is busy and further taps on View do nothing; the kind
 * shown is always the one the rows were asked for.
 */
class ReportsPage : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ReportsPage)
    /** The boxes' titles, in their order ("Sale Report", ...). */
    Q_PROPERTY(QStringList reportTitles READ reportTitles CONSTANT)
    /** The ticked box (an index into `reportTitles`); -1 for none. */
    Q_PROPERTY(int reportIndex READ reportIndex NOTIFY reportIndexChanged)
    /** The picked dates (a date); undefined until one is picked. */
    Q_PROPERTY(QVariant startDate READ startDateValue WRITE setStartDateValue NOTIFY datesChanged)
    Q_PROPERTY(QVariant endDate READ endDateValue WRITE setEndDateValue NOTIFY datesChanged)
    Q_PROPERTY(QString startDateError READ startDateError NOTIFY errorsChanged)
    Q_PROPERTY(QString endDateError READ endDateError NOTIFY errorsChanged)

public:
    explicit ReportsPage(QObject *parent = nullptr);
    ~ReportsPage() override;

    static const QString selectType;
    static const QString selectStart;
    static const QString selectEnd;
    static const QString unreadable;

    [[nodiscard]] static QStringList reportTitles();
    [[nodiscard]] int reportIndex() const;
    [[nodiscard]] QDate startDate() const;
    void setStartDate(const QDate &date);
    [[nodiscard]] QDate endDate() const;
    void setEndDate(const QDate &date);
    [[nodiscard]] QVariant startDateValue() const;
    void setStartDateValue(const QVariant &date) { setStartDate(date.toDate()); }
    [[nodiscard]] QVariant endDateValue() const;
    void setEndDateValue(const QVariant &date) { setEndDate(date.toDate()); }
    [[nodiscard]] QString startDateError() const { return m_startDateError; }
    [[nodiscard]] QString endDateError() const { return m_endDateError; }
    [[nodiscard]] const ReportInput &input() const { return m_input; }
    [[nodiscard]] ReportCubit &cubit() { return m_cubit; }

    /** A box tapped: its kind becomes the choice; the ticked box again clears it. */
    Q_INVOKABLE void toggleReport(int index);
    /** "View"; ignored while a report loads. */
    Q_INVOKABLE void viewReport();

    /** What "View" runs; true when the table was opened. */
    QCoro::Task<bool> view();

Q_SIGNALS:
    void reportIndexChanged();
    void datesChanged();
    void errorsChanged();

private:
    /** Whether the start and the end both are the server's today. */
    QCoro::Task<std::optional<bool>> isTodaysReport();

    ReportInput m_input;
    ReportCubit m_cubit;
    QString m_startDateError;
    QString m_endDateError;
};
