/*
 * Holds the expenses of the grid and turns each into display texts. setExpenses() sorts and swaps
 * in a whole new list inside a model reset, and data() then formats a row on request through the
 * static text helpers. find() looks an entry up by id in that same list.
 */
#include "expenselistmodel.h"

#include "core/textforms.h"

#include <QLocale>

#include <algorithm>

int ExpenseListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ExpenseListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes, rows outside the list and indexes with a parent, so at() below
    // stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Expense &e = m_expenses.at(index.row());
    switch (role) {
    case IdRole:
        return e._id;
    case HeaderRole:
        return e.header.value_or(QString());
    case DateRole:
        return dayText(e.date);
    case TimeRole:
        return timeText(e.date);
    case AmountRole:
        return amountText(e.amount);
    case ModeOfPaymentRole:
        return e.modeOfPayment.value_or(QString());
    case DescriptionRole:
        return e.description.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> ExpenseListModel::roleNames() const
{
    return {
        {IdRole, "expenseId"},
        {HeaderRole, "header"},
        {DateRole, "dateText"},
        {TimeRole, "timeText"},
        {AmountRole, "amountText"},
        {ModeOfPaymentRole, "modeOfPayment"},
        {DescriptionRole, "description"},
    };
}

void ExpenseListModel::setExpenses(QList<Expense> expenses)
{
    // Newest first: entries dated 3, 5 and 3 March come out as 5, 3, 3, the two from the 3rd in
    // their incoming order.
    std::stable_sort(expenses.begin(), expenses.end(),
                     [](const Expense &a, const Expense &b) { return b.date < a.date; });
    // Must be compared before the move below replaces the old list.
    const bool countChanges = expenses.size() != m_expenses.size();
    beginResetModel();
    m_expenses = std::move(expenses);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

const Expense *ExpenseListModel::find(const QString &id) const
{
    // The pointer refers into m_expenses, so it holds only until the next setExpenses().
    const auto it = std::find_if(m_expenses.cbegin(), m_expenses.cend(),
                                 [&id](const Expense &e) { return e._id == id; });
    return it == m_expenses.cend() ? nullptr : &*it;
}

QString ExpenseListModel::dayText(const tavlo::DateTime &date)
{
    return date.toLocal().qDateTime().toString(QStringLiteral("dd-MM-yyyy"));
}

QString ExpenseListModel::timeText(const tavlo::DateTime &date)
{
    // A fixed locale keeps the AM/PM marker English whatever the system language.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(date.toLocal().qDateTime().time(), QStringLiteral("h:mm AP"));
}

QString ExpenseListModel::amountText(double amount)
{
    return QStringLiteral("₹") + tavlo::shortForm(amount);
}
