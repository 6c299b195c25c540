#pragma once

#include "models/expense.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

/**
 * The expense grid: the entries newest first (by date), with the texts each
 * card shows, ready to display.
 */
class ExpenseListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The expense grid belongs to its page")
    Q_DISABLE_COPY_MOVE(ExpenseListModel)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        HeaderRole,
        DateRole,
        TimeRole,
        AmountRole,
        ModeOfPaymentRole,
        DescriptionRole,
    };

    explicit ExpenseListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return static_cast<int>(m_expenses.size()); }

    /** Shows these entries, the latest date first (entries of one moment keep their order). */
    void setExpenses(QList<Expense> expenses);
    [[nodiscard]] const QList<Expense> &expenses() const { return m_expenses; }
    /** The entry with this id, or nullptr. */
    [[nodiscard]] const Expense *find(const QString &id) const;

    /** The card's day: the local date as "05-03-2024". */
    [[nodiscard]] static QString dayText(const tavlo::DateTime &date);
    /** The card's clock time: the local time as "2:07 PM". */
    [[nodiscard]] static QString timeText(const tavlo::DateTime &date);
    /** The card's amount: "₹250.0", "₹12.5" (the short form of the number). */
    [[nodiscard]] static QString amountText(double amount);

Q_SIGNALS:
    void countChanged();

private:
    QList<Expense> m_expenses;
};
