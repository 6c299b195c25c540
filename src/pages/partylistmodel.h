#pragma once

#include "models/party.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

/**
 * The rows of one party tab: each party's name and balance, the balance
 * coloured by whether it is an advance.
 */
class PartyListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The party screen fills its lists")
    Q_DISABLE_COPY_MOVE(PartyListModel)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        /** " ₹ " and the balance with two decimals. */
        BalanceTextRole,
        /** Below zero: the party paid in advance (green); else red. */
        InAdvanceRole,
        PartyIdRole,
    };

    explicit PartyListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return static_cast<int>(m_parties.size()); }
    /** The party of a row; nothing for a row that is not there. */
    [[nodiscard]] const Party *at(int row) const;
    void setParties(QList<Party> parties);

Q_SIGNALS:
    void countChanged();

private:
    QList<Party> m_parties;
};
