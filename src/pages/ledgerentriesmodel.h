#pragma once

#include "models/order.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

/**
 * The entries of a credit ledger, newest first (the view draws the first
 * row lowest): each with its date label and its bubble.
 */
class LedgerEntriesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The ledger screen fills its entries")
    Q_DISABLE_COPY_MOVE(LedgerEntriesModel)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        /** "5.3.2024 | 3:05 PM" */
        DateLabelRole = Qt::UserRole + 1,
        /** " ₹ 200" */
        AmountTextRole,
        /** A payment received: at the left in green; else at the right in red. */
        ReceivedRole,
        /** A pure credit or payment entry (no lines): it can be changed here. */
        PureRole,
        EntryIdRole,
    };

    explicit LedgerEntriesModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return static_cast<int>(m_entries.size()); }
    [[nodiscard]] const Order *at(int row) const;
    /** Takes the entries as they arrived and orders them newest first. */
    void setEntries(const QList<Order> &entries);

Q_SIGNALS:
    void countChanged();

private:
    QList<Order> m_entries;
};
