/*
 * Serves a flat list of parties to a view, one role per shown value. setParties() swaps the whole
 * list in a model reset, so a pointer obtained from at() must not be kept across that call.
 */
#include "partylistmodel.h"

#include "models/ledger.h"

int PartyListModel::rowCount(const QModelIndex &parent) const
{
    // A row has no children, so a valid parent yields 0.
    return parent.isValid() ? 0 : count();
}

QVariant PartyListModel::data(const QModelIndex &index, int role) const
{
    const Party *party = index.parent().isValid() ? nullptr : at(index.row());
    if (!party)
        return {};
    // A party without a balance is shown as 0.
    const double balance = party->balance.value_or(0);
    switch (role) {
    case NameRole:
        return party->name.value_or(QString());
    case BalanceTextRole:
        return ledger::rowBalanceText(balance);
    case InAdvanceRole:
        return ledger::rowBalanceInAdvance(balance);
    case PartyIdRole:
        return party->_id.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> PartyListModel::roleNames() const
{
    return {{NameRole, "name"},
            {BalanceTextRole, "balanceText"},
            {InAdvanceRole, "inAdvance"},
            {PartyIdRole, "partyId"}};
}

const Party *PartyListModel::at(int row) const
{
    if (row < 0 || row >= m_parties.size())
        return nullptr;
    return &m_parties.at(row);
}

void PartyListModel::setParties(QList<Party> parties)
{
    const bool countChanges = parties.size() != m_parties.size();
    beginResetModel();
    m_parties = std::move(parties);
    endResetModel();
    // Emitted after the reset, when count() is already the new size; replacing 3 parties by 3
    // others emits nothing.
    if (countChanges)
        Q_EMIT countChanged();
}
