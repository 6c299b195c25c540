/*
 * Loads a kitchen ticket's log, shows it as rows and prints an earlier ticket again from it.
 * showKotHistory() stores the ticket in m_kot and its lines in the row model, then opens the
 * sheet. printAgainTask() later takes a row number from that model and reads the matching lines
 * back out of m_kot, so the two must always be set together.
 */
#include "kothistorysheet.h"

#include "app/globalservices.h"
#include "core/locator.h"
#include "core/logging.h"
#include "documents/kotprinting.h"
#include "platform/preferences.h"
#include "services/kotservice.h"

#include <QLocale>

int KotHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant KotHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Item &line = m_lines.at(index.row());
    switch (role) {
    case PrintMarkerRole:
        return line.isPrintMarker();
    case TextRole:
    // The default display role gives the same text as the named role.
    case Qt::DisplayRole:
        return KotHistorySheet::rowText(line);
    case DateTextRole:
        return KotHistorySheet::currentdate(line.createdAt);
    default:
        return {};
    }
}

QHash<int, QByteArray> KotHistoryModel::roleNames() const
{
    return {{PrintMarkerRole, "printMarker"}, {TextRole, "text"}, {DateTextRole, "dateText"}};
}

void KotHistoryModel::setLines(QList<Item> lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

KotHistorySheet::KotHistorySheet(QObject *parent) : PageObject(parent) {}

KotHistorySheet::KotHistorySheet(ApiV1Service api, QObject *parent) : PageObject(parent), m_api(api)
{}

KotHistorySheet::~KotHistorySheet() = default;

QString KotHistorySheet::currentdate(const tavlo::DateTime &time)
{
    const QDateTime local = time.toLocal().qDateTime();
    const QDate date = local.date();
    // Plain numbers carry no padding, so 5 March 2024 at 14:07 local time gives "5.3.2024 | 2:07
    // PM".
    return QStringLiteral("%1.%2.%3 | %4")
        .arg(date.day())
        .arg(date.month())
        .arg(date.year())
        .arg(QLocale::c().toString(local.time(), QStringLiteral("h:mm AP")));
}

QString KotHistorySheet::rowText(const Item &line)
{
    if (line.isPrintMarker())
        return QStringLiteral(" KOT Printed at");
    return line.name + QStringLiteral(" x ") + tavlo::shortForm(line.quantity);
}

void KotHistorySheet::_showKotHistory(const QString &kotId)
{
    launch(showKotHistory(kotId));
}

QCoro::Task<> KotHistorySheet::showKotHistory(QString kotId)
{
    const BusyScope busy(this);
    const auto kot = co_await guarded(KOTService(m_api).loadKot(kotId));
    // Without a ticket the previous log, the rows and the opened flag stay as they were.
    if (!kot)
        co_return;
    m_kot = *kot;
    m_rows.setLines(kot->item);
    m_opened = true;
    Q_EMIT openedChanged();
}

void KotHistorySheet::close()
{
    // Keeps openedChanged from being emitted for a sheet that is already closed.
    if (!m_opened)
        return;
    m_opened = false;
    Q_EMIT openedChanged();
}

void KotHistorySheet::setTableNo(const QString &tableNo)
{
    assign(m_tableNo, tableNo, &KotHistorySheet::tableNoChanged);
}

void KotHistorySheet::printAgain(int row)
{
    // Wraps the task to drop its bool result. The sheet and row are passed as parameters, not
    // captured, because a coroutine copies its parameters into its frame, while captures would die
    // with the temporary lambda.
    launch([](KotHistorySheet *sheet, int line) -> QCoro::Task<> {
        co_await sheet->printAgainTask(line);
    }(this, row));
}

QCoro::Task<bool> KotHistorySheet::printAgainTask(int row)
{
    using namespace tavlo::documents;
    // Tested before this task takes its own BusyScope; a second tap during a print ends here with
    // false.
    if (busy())
        co_return false;
    const BusyScope busy(this);
    KotInput input;
    // The row counts in the full log, print markers included, which is why the rows keep log
    // order.
    input.lines = m_kot.linesPrintedAt(row);
    if (input.lines.isEmpty()) {
        globals().infoSnackBar(QStringLiteral("Nothing was on that ticket"));
        co_return false;
    }
    input.tableNo = m_tableNo;
    input.account = co_await guarded(kotAccount(m_api));
    // With no stored size, kotRollWidth() receives an empty text.
    const QString size = locator().get<Preferences>().kotSize().value_or(QString());
    const DeliveryResult result = co_await guarded(
        reprintKot(DocumentDelivery::fromApplication(), std::move(input), kotRollWidth(size)));
    co_return result.delivered;
}
