#pragma once

#include "kothistorysheet.h"
#include "net/apiv1service.h"
#include "pageobject.h"
#include "state/reportrows.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

/**
 * The cells of a report grid for a TableView, the column titles as its
 * horizontal header (a header view above the table keeps them in sight).
 * Cells are made when asked for, so only the visible ones exist.
 */
class ReportTableModel : public QAbstractTableModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The cells of a ReportTable")
    Q_DISABLE_COPY_MOVE(ReportTableModel)
    /** Characters each column needs (a sample of its cells; the view turns it into a width). */
    Q_PROPERTY(QList<int> columnChars READ columnChars NOTIFY columnCharsChanged)

public:
    explicit ReportTableModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const ReportGrid &grid() const { return m_grid; }
    [[nodiscard]] QList<int> columnChars() const { return m_columnChars; }
    void setGrid(ReportGrid grid);

Q_SIGNALS:
    void columnCharsChanged();

private:
    ReportGrid m_grid;
    QList<int> m_columnChars;
};

/**
 * "/table_page": one report as a bordered grid that can be zoomed and panned,
 * with its menu: "Kot history" (sales), "Edit" (sales and estimates: go to a
 * saved sale or estimate), "Filter" (sales, purchases, returns: by party or
 * payment mode) and "Share" (the spreadsheet file of what is shown).
 *
 * The rows are prepared once from the route argument (`tableArg`); a filter
 * lays the same rows out again. The dialogs are states of this page
 * (`dialog`); the view shows the one named.
 */
class ReportTable : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ReportTable)
    /** The route argument: a `tableArg`. */
    Q_PROPERTY(QVariant arguments READ arguments WRITE setArguments NOTIFY reportChanged)
    Q_PROPERTY(QString title READ title NOTIFY reportChanged)
    Q_PROPERTY(ReportTableModel *model READ model CONSTANT)
    /** The menu's entries for this kind, in order ("Kot history", "Edit", "Filter", "Share"). */
    Q_PROPERTY(QStringList menuEntries READ menuEntries NOTIFY reportChanged)
    Q_PROPERTY(Dialog dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(QString partyFilter READ partyFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString modeFilter READ modeFilter NOTIFY filtersChanged)
    /** The filter type dialog offers "Remove Filter" (a filter is on). */
    Q_PROPERTY(bool canRemoveFilter READ canRemoveFilter NOTIFY filtersChanged)
    /** The filter type dialog offers "Payment Mode" (not for sales returns). */
    Q_PROPERTY(bool offersPaymentMode READ offersPaymentMode NOTIFY reportChanged)
    Q_PROPERTY(QStringList paymentModes READ paymentModes CONSTANT)
    /** The party dialog's text, kept between openings. */
    Q_PROPERTY(QString partyText READ partyText WRITE setPartyText NOTIFY partyTextChanged)
    /** The party names suggested for `partyText`. */
    Q_PROPERTY(QStringList partySuggestions READ partySuggestions NOTIFY partySuggestionsChanged)
    /** The KOT history dialog's invoice number, kept between openings. */
    Q_PROPERTY(QString kotInvoiceText READ kotInvoiceText WRITE setKotInvoiceText NOTIFY
                   kotInvoiceTextChanged)
    /** The go-to dialog's number, kept between openings. */
    Q_PROPERTY(QString goToText READ goToText WRITE setGoToText NOTIFY goToTextChanged)
    Q_PROPERTY(QString goToTitle READ goToTitle NOTIFY reportChanged)
    Q_PROPERTY(QString goToLabel READ goToLabel NOTIFY reportChanged)
    /** The history sheet that "Kot history" opens (the view sets it). */
    Q_PROPERTY(
        KotHistorySheet *kotHistory READ kotHistory WRITE setKotHistory NOTIFY kotHistoryChanged)
    /** A spreadsheet is being written; `exportProgress` runs from 0 to 1. */
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportingChanged)
    Q_PROPERTY(double exportProgress READ exportProgress NOTIFY exportProgressChanged)

public:
    enum class Dialog { None, FilterType, PaymentMode, Party, KotHistory, GoTo };
    Q_ENUM(Dialog)

    static const QString kotIdMissing;
    static const QString selectMode;
    static const QString exportFailed;
    static const QString unreadableOrder;

    explicit ReportTable(QObject *parent = nullptr);
    explicit ReportTable(ApiV1Service api, QObject *parent = nullptr);
    ~ReportTable() override;

    [[nodiscard]] QVariant arguments() const { return m_arguments; }
    void setArguments(const QVariant &arguments);
    [[nodiscard]] const ReportRows &rows() const { return m_rows; }
    [[nodiscard]] ReportType kind() const { return m_rows.kind(); }
    [[nodiscard]] QString title() const { return ReportRows::title(kind()); }
    [[nodiscard]] ReportTableModel *model() { return &m_model; }
    [[nodiscard]] QStringList menuEntries() const;
    [[nodiscard]] Dialog dialog() const { return m_dialog; }
    [[nodiscard]] QString partyFilter() const { return m_filters.party; }
    [[nodiscard]] QString modeFilter() const { return m_filters.mode; }
    [[nodiscard]] bool canRemoveFilter() const { return m_filters.any(); }
    [[nodiscard]] bool offersPaymentMode() const { return kind() != ReportType::saleReturn; }
    [[nodiscard]] static QStringList paymentModes();
    [[nodiscard]] QString partyText() const { return m_partyText; }
    void setPartyText(const QString &text);
    [[nodiscard]] QStringList partySuggestions() const { return m_partySuggestions; }
    [[nodiscard]] QString kotInvoiceText() const { return m_kotInvoiceText; }
    void setKotInvoiceText(const QString &text);
    [[nodiscard]] QString goToText() const { return m_goToText; }
    void setGoToText(const QString &text);
    [[nodiscard]] QString goToTitle() const;
    [[nodiscard]] QString goToLabel() const;
    [[nodiscard]] KotHistorySheet *kotHistory() const { return m_kotHistory; }
    void setKotHistory(KotHistorySheet *sheet);
    [[nodiscard]] bool exporting() const { return m_exporting; }
    [[nodiscard]] double exportProgress() const { return m_exportProgress; }

    /** A menu entry was chosen. */
    Q_INVOKABLE void chooseMenuEntry(const QString &entry);
    /** The open dialog was closed ("Cancel", a tap outside, or done). */
    Q_INVOKABLE void closeDialog();
    /** The filter type dialog: "Party" or "Payment Mode". */
    Q_INVOKABLE void chooseFilterType(const QString &type);
    /** "Remove Filter": every row again. */
    Q_INVOKABLE void removeFilter();
    /** A payment mode chosen in its drop-down: the table shows that mode's rows at once. */
    Q_INVOKABLE void chooseMode(const QString &mode);
    /** The payment mode dialog's "Submit". */
    Q_INVOKABLE void submitMode();
    /** A party suggestion chosen: the table shows that party's rows. */
    Q_INVOKABLE void chooseParty(const QString &name);
    /** The party dialog's "clear". */
    Q_INVOKABLE void clearParty();
    /** The party dialog's add icon: the party editor for a new party of the report's side. */
    Q_INVOKABLE void addParty();
    /** The KOT history dialog's "Submit". */
    Q_INVOKABLE void submitKotHistory();
    /** The go-to dialog's "Submit". */
    Q_INVOKABLE void submitGoTo();
    /** "Share": the spreadsheet of the rows shown. */
    Q_INVOKABLE void share();

    /** The awaitable forms of the flows (tests and C++ callers). */
    QCoro::Task<> kotHistoryFlow();
    QCoro::Task<> goToFlow();
    /** Writes and shares the file; true when it was written. */
    QCoro::Task<bool> exportFlow();
    /** Asks for the suggestions of `text` now (what the type-ahead timer runs). */
    QCoro::Task<> suggestParties(QString text);

Q_SIGNALS:
    void reportChanged();
    void dialogChanged();
    void filtersChanged();
    void partyTextChanged();
    void partySuggestionsChanged();
    void kotInvoiceTextChanged();
    void goToTextChanged();
    void kotHistoryChanged();
    void exportingChanged();
    void exportProgressChanged();

private:
    void setDialog(Dialog dialog);
    void setFilters(ReportFilters filters);
    void redraw();
    void setExporting(bool exporting);

    ApiV1Service m_api;
    QVariant m_arguments;
    ReportRows m_rows;
    ReportTableModel m_model;
    ReportFilters m_filters;
    Dialog m_dialog = Dialog::None;
    QString m_partyText;
    QStringList m_partySuggestions;
    quint64 m_suggestionGeneration = 0;
    QTimer m_typeAhead;
    QString m_kotInvoiceText;
    QString m_goToText;
    QPointer<KotHistorySheet> m_kotHistory;
    bool m_exporting = false;
    double m_exportProgress = 0;
    QTimer m_progressTimer;
    std::shared_ptr<std::atomic<int>> m_rowsWritten;
    int m_rowsToWrite = 0;
};
