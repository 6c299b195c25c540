#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

/**
 * The product editor's sub-product rows: a typed name, a typed quantity, the
 * component's id once it is known (loaded with the product or chosen from the
 * suggestions) and the row's message. Roles: name, quantity, error, number
 * ("Sub Product {n}" counts from 1).
 */
class SubProductRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows belong to the product editor")
    Q_DISABLE_COPY_MOVE(SubProductRows)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Row
    {
        QString name;
        QString quantity;
        /** The component's id, valid while the name is the one it was known by. */
        std::optional<QString> inventoryId;
        QString knownName;
        QString error;
    };

    enum Role { NameRole = Qt::UserRole + 1, QuantityRole, ErrorRole, NumberRole };

    explicit SubProductRows(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] const QList<Row> &rows() const { return m_rows; }
    [[nodiscard]] bool isValid(int row) const { return row >= 0 && row < count(); }

    void append(Row row);
    void remove(int row);
    void clear();
    /** Changes one row (dataChanged for it); nothing for a bad row. */
    template <class Edit> void edit(int row, Edit &&change)
    {
        if (!isValid(row))
            return;
        change(m_rows[row]);
        const QModelIndex at = index(row);
        Q_EMIT dataChanged(at, at);
    }

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};
