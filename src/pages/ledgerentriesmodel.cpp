/*
 * Serves ledger entries as rows, with labels and bubbles worked out by the ledger functions on
 * each request. setEntries() replaces the whole list in a model reset, and data() reads it through
 * at(), whose null result covers rows out of range.
 */
#include "ledgerentriesmodel.h"

#include "models/ledger.h"

int LedgerEntriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant LedgerEntriesModel::data(const QModelIndex &index, int role) const
{
    // The list is flat, so an index with a parent has no entry; an invalid index has row -1, which
    // at() turns into nullptr.
    const Order *entry = index.parent().isValid() ? nullptr : at(index.row());
    if (!entry)
        return {};
    switch (role) {
    case DateLabelRole:
        return ledger::dateLabel(entry->createdAt);
    case AmountTextRole:
        return ledger::bubbleFor(*entry).amountText;
    case ReceivedRole:
        return ledger::bubbleFor(*entry).received;
    case PureRole:
        return ledger::isPureCreditEntry(*entry);
    case EntryIdRole:
        return entry->_id.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> LedgerEntriesModel::roleNames() const
{
    return {{DateLabelRole, "dateLabel"},
            {AmountTextRole, "amountText"},
            {ReceivedRole, "received"},
            {PureRole, "pure"},
            {EntryIdRole, "entryId"}};
}

const Order *LedgerEntriesModel::at(int row) const
{
    if (row < 0 || row >= m_entries.size())
        return nullptr;
    // Points into m_entries, so it must not be kept across setEntries().
    return &m_entries.at(row);
}

void LedgerEntriesModel::setEntries(const QList<Order> &entries)
{
    const bool countChanges = entries.size() != m_entries.size();
    beginResetModel();
    m_entries = ledger::newestFirst(entries);
    endResetModel();
    // Emitted after the reset has ended, so listeners read the new count.
    if (countChanges)
        Q_EMIT countChanged();
}
