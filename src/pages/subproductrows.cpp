/*
 * Holds the rows of a flat list and tells the attached views about every insertion, removal and
 * reset made here. The row number is computed from the position and not stored, so a removal has
 * to announce new numbers for the rows that follow.
 */
#include "subproductrows.h"

int SubProductRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant SubProductRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !isValid(index.row()))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case NameRole:
        return row.name;
    case QuantityRole:
        return row.quantity;
    case ErrorRole:
        return row.error;
    case NumberRole:
        return index.row() + 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> SubProductRows::roleNames() const
{
    return {{NameRole, "name"},
            {QuantityRole, "quantity"},
            {ErrorRole, "error"},
            {NumberRole, "number"}};
}

void SubProductRows::append(Row row)
{
    // The new row's index equals the old count, so this must run before the list grows.
    beginInsertRows(QModelIndex(), count(), count());
    m_rows.append(std::move(row));
    endInsertRows();
    Q_EMIT countChanged();
}

// Removing row 1 of four leaves three, and rows 1 and 2 then report numbers 2 and 3.
void SubProductRows::remove(int row)
{
    if (!isValid(row))
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
    // The rows after it are numbered again.
    if (row < count())
        Q_EMIT dataChanged(index(row), index(count() - 1), {NumberRole});
}

void SubProductRows::clear()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
    Q_EMIT countChanged();
}
