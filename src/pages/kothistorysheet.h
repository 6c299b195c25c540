#pragma once

#include "models/kot.h"
#include "net/apiv1service.h"
#include "pages/pageobject.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/** The rows of the KOT history sheet, one per log line in log order. */
class KotHistoryModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows of a KotHistorySheet")
    Q_DISABLE_COPY_MOVE(KotHistoryModel)

public:
    enum Role {
        PrintMarkerRole = Qt::UserRole + 1, ///< "printMarker": the line is a print marker
        TextRole,                           ///< "text": " KOT Printed at" or "Tea x 2.0"
        DateTextRole,                       ///< "dateText": "5.3.2024 | 2:07 PM"
    };

    explicit KotHistoryModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setLines(QList<Item> lines);

private:
    QList<Item> m_lines;
};

/**
 * The KOT history of one pending bill or sale, shown as a sheet rising from
 * the bottom: the whole log of the bill's kitchen order ticket, print markers
 * as " KOT Printed at" rows, other lines as "name x quantity", each with its
 * date text. The pending-bills screen and the sales report both show it:
 *
 *     KotHistorySheet { id: history }
 *     ... onClicked: history.logic._showKotHistory(bill.kotId)
 *
 * `_showKotHistory` loads the ticket; the sheet opens only when it loaded (a
 * failure leaves it closed; the client has shown the backend's message).
 *
 * Every print marker row offers "Print again": a ticket whose PDF was closed
 * without printing, or that the kitchen lost, is made once more from the log
 * (the lines between the marker before it and its own), at the stored KOT
 * size. Printing again appends nothing to the log.
 */
class KotHistorySheet : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(KotHistorySheet)
    Q_PROPERTY(bool opened READ opened NOTIFY openedChanged)
    Q_PROPERTY(KotHistoryModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool shortLog READ shortLog NOTIFY openedChanged)
    /** The table printed on a ticket printed again ("" for none); set before showing. */
    Q_PROPERTY(QString tableNo READ tableNo WRITE setTableNo NOTIFY tableNoChanged)

public:
    /** Logs shorter than this get a closing space under their rows. */
    static constexpr int kShortLogLines = 10;

    /** Uses the process's backend client. */
    explicit KotHistorySheet(QObject *parent = nullptr);
    explicit KotHistorySheet(ApiV1Service api, QObject *parent = nullptr);
    ~KotHistorySheet() override;

    [[nodiscard]] bool opened() const { return m_opened; }
    [[nodiscard]] KotHistoryModel *rows() { return &m_rows; }
    /** True when the log has fewer than 10 lines (the sheet then ends with 50 points of space). */
    [[nodiscard]] bool shortLog() const { return m_rows.rowCount() < kShortLogLines; }

    /** Loads the ticket of `kotId` and opens the sheet with its log. */
    Q_INVOKABLE void _showKotHistory(const QString &kotId);
    /** The same, awaitable (tests and C++ callers). */
    QCoro::Task<> showKotHistory(QString kotId);
    /** The sheet was dismissed. */
    Q_INVOKABLE void close();

    [[nodiscard]] QString tableNo() const { return m_tableNo; }
    void setTableNo(const QString &tableNo);

    /** "Print again" on the print marker at `row`. */
    Q_INVOKABLE void printAgain(int row);
    /** The same, awaitable: true when the ticket was delivered. */
    QCoro::Task<bool> printAgainTask(int row);

    /**
     * The date text of a line: day.month.year | h:mm AM/PM, day and month
     * without leading zeros ("5.3.2024 | 2:07 PM"), in local time.
     */
    [[nodiscard]] static QString currentdate(const tavlo::DateTime &time);
    /** The row text: " KOT Printed at" for a print marker, else "name x quantity" ("Tea x 2.0"). */
    [[nodiscard]] static QString rowText(const Item &line);

Q_SIGNALS:
    void openedChanged();
    void tableNoChanged();

private:
    ApiV1Service m_api;
    KotHistoryModel m_rows;
    Kot m_kot;
    QString m_tableNo;
    bool m_opened = false;
};
