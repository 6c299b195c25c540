#pragma once

#include "models/order.h"
#include "models/ordertotals.h"
#include "models/ordertype.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

/**
 * The bill being made: its lines as a list model, and the open bill's header
 * (kotId, table number and the other fields of `Order`). One draft per entry
 * kind lives in the `Billing` store, so the entry screen, the checkout and the
 * pending bills all see one truth; every change is signalled (the model's row
 * signals, then `changed()`).
 *
 * The draft converts to and from the wire records only at its edges: `load`
 * copies an order's lines through their copy form (the caller's bill is not
 * touched), `toOrder` gives an independent snapshot to send.
 *
 * What the draft keeps true:
 * - a product id occurs on at most one line; `addProduct` merges into it;
 * - lines keep the order in which they were added;
 * - each line's product `quantityToBeSold` equals the line's quantity;
 * - a line's discount is the discount of the whole line: when its quantity
 *   changes through `addProduct` or `changeQuantity`, the discount per unit
 *   stays the same (2 units with 20.00 off become 3 units with 30.00 off).
 * Stock limits, discount arithmetic and KOT differences are the screens' rules;
 * they change lines through `changeQuantity`, `setQuantity`, `setDiscount` and
 * `editLine`.
 */
class DraftOrder final : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A draft order belongs to the Billing store")
    Q_DISABLE_COPY_MOVE(DraftOrder)

    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY countChanged)
    Q_PROPERTY(QString kotId READ kotId WRITE setKotId NOTIFY kotIdChanged)
    Q_PROPERTY(QString tableNo READ tableNo WRITE setTableNo NOTIFY tableNoChanged)
    /** Checkout totals with two decimals ("Sub Total", "Tax GST", "Discount", "Grand Total"). */
    Q_PROPERTY(QString subTotalText READ subTotalText NOTIFY changed)
    Q_PROPERTY(QString taxText READ taxText NOTIFY changed)
    Q_PROPERTY(QString discountText READ discountText NOTIFY changed)
    Q_PROPERTY(QString grandTotalText READ grandTotalText NOTIFY changed)

public:
    /** Roles of a line; the QML names are in `roleNames()` (productId, name, quantity, ...). */
    enum Role {
        ProductIdRole = Qt::UserRole + 1,
        NameRole,
        ImageRole,
        /** Stock on hand of the product. */
        StockRole,
        SellingPriceRole,
        PurchasePriceRole,
        /** The product's texts as they travel ("null" when unset). */
        BaseSellingPriceRole,
        BasePurchasePriceRole,
        GstRateRole,
        SaleIgstRole,
        SaleCgstRole,
        SaleSgstRole,
        PurchaseIgstRole,
        /** The GST rate as a card shows it: "0" without GST details. */
        GstRateTextRole,
        QuantityRole,
        /** The quantity in short form, as a quantity field shows it. */
        QuantityTextRole,
        /** The line's discount text (the discount of the whole line). */
        DiscountRole,
        AmountRole,
        TaxRole,
        ItemTotalRole,
        /** "Amount" as a card shows it: amount + discount with two decimals; a purchase's amount in short form. */
        AmountTextRole,
        TaxTextRole,
        ItemTotalTextRole,
    };
    Q_ENUM(Role)

    explicit DraftOrder(OrderType type, QObject *parent = nullptr);
    ~DraftOrder() override;

    [[nodiscard]] OrderType orderType() const { return m_type; }

    // QAbstractItemModel
    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return static_cast<int>(m_lines.size()); }
    [[nodiscard]] bool isEmpty() const { return m_lines.isEmpty(); }
    /** The line at `row` (0 <= row < count()); change it only through the draft. */
    [[nodiscard]] const OrderItemInput &line(int row) const { return *m_lines.at(row); }
    /** The row of the line holding the product with this id, or -1. */
    [[nodiscard]] Q_INVOKABLE int rowOfProduct(const QString &productId) const;

    /** The order header: every field of `Order` but the lines (its `orderItems` is empty). */
    [[nodiscard]] const Order &header() const { return m_header; }
    [[nodiscard]] QString kotId() const;
    [[nodiscard]] QString tableNo() const;
    void setKotId(const QString &kotId);
    void setTableNo(const QString &tableNo);
    /** Changes other header fields (receiver texts, party, payments, numbers); its lines are ignored. */
    void editHeader(const std::function<void(Order &)> &edit);

    /** The four checkout totals of the current lines, for this draft's kind. */
    [[nodiscard]] OrderTotals totals() const;
    [[nodiscard]] QString subTotalText() const;
    [[nodiscard]] QString taxText() const;
    [[nodiscard]] QString discountText() const;
    [[nodiscard]] QString grandTotalText() const;

    /**
     * Replaces the whole draft with `order`: the header is copied, and each line
     * is copied through its copy form and decoded again, so later edits here do
     * not change `order`. On failure (a line without a product or with a
     * discount that is not a number) the draft is left as it was and `error`
     * says why.
     */
    bool load(const Order &order, QString *error = nullptr);

    /**
     * An independent snapshot for sending: the header and copies of the lines and
     * their products. Screens may change it (checkout writes the payments, party
     * and receiver texts into it) without touching the draft.
     */
    [[nodiscard]] std::shared_ptr<Order> toOrder() const;

    /**
     * Adds `quantity` of a copy of `product`. When a line already holds a product
     * with the same id, its quantity becomes the sum (rounded to four decimals)
     * and its discount grows with it (same discount per unit); otherwise a line is appended with discount "0" and
     * price 0. A product without an id always gets a line of its own. Returns the
     * row of the line.
     */
    int addProduct(const Product &product, double quantity);

    /** Sets the quantity of a line (and its product's `quantityToBeSold`); false for a bad row. */
    Q_INVOKABLE bool setQuantity(int row, double quantity);
    /**
     * A new quantity for a line whose discount keeps its share per unit (the
     * discount becomes discount / old quantity * new quantity, two decimals;
     * a zero discount stays as it is). False for a bad row.
     */
    Q_INVOKABLE bool changeQuantity(int row, double quantity);
    /** The discount text of `discountAmt` spread over `from` units, for `to` units. */
    [[nodiscard]] static QString discountFor(const QString &discountAmt, double from, double to);
    /** Sets the discount text of a line; false for a bad row. */
    Q_INVOKABLE bool setDiscount(int row, const QString &discountAmt);
    /**
     * Any other change of a line or of its product (prices and tax texts after a
     * discount, ...). `edit` must not change the product's id. The product's
     * `quantityToBeSold` follows the line's quantity afterwards. False for a bad row.
     */
    bool editLine(int row, const std::function<void(OrderItemInput &)> &edit);
    /** Removes a line; false for a bad row. */
    Q_INVOKABLE bool removeLine(int row);
    /**
     * Empties the draft: no lines and the header of a new order of this kind
     * (kotId ""; table number "" for a sale, "-1" for the other kinds; a sales
     * return's "_id" is "0").
     */
    Q_INVOKABLE void clear();

Q_SIGNALS:
    /** After every change of the lines or the header. */
    void changed();
    void countChanged();
    void kotIdChanged();
    void tableNoChanged();

private:
    void lineChanged(int row);
    void setHeader(Order header);
    [[nodiscard]] static Order freshHeader(OrderType type);
    [[nodiscard]] bool validRow(int row) const { return row >= 0 && row < count(); }

    OrderType m_type;
    Order m_header;
    OrderItemList m_lines;
};
