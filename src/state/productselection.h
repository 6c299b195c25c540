#pragma once

#include "models/orderiteminput.h"
#include "models/ordertype.h"
#include "models/product.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

/**
 * The products picked on the product list and the rules that decide each pick:
 * stock against what the caller's order already holds, and the quantity limits
 * of a purchase. The picked entries are the listed product objects themselves;
 * each carries its chosen quantity in `quantityToBeSold`, and the list of them is
 * what the product list returns to the entry screen.
 *
 * A card always shows `picked(id)`, so a refused change leaves nothing on screen
 * that the selection does not hold.
 */
class ProductSelection
{
public:
    /** A message for the user: the refusal of a change. */
    struct Notice
    {
        enum class Kind { Error, Info };
        Kind kind;
        QString text;
        friend bool operator==(const Notice &, const Notice &) = default;
    };

    ProductSelection(bool isSelecting, OrderType orderType, OrderItemList orderItems);

    [[nodiscard]] bool isSelecting() const { return m_isSelecting; }
    [[nodiscard]] OrderType orderType() const { return m_orderType; }

    /** The quantity of the product in the caller's order (its last line); 0 when absent. */
    [[nodiscard]] double prevAdded(const Product &product) const;
    /** The quantity picked here for a product id; 0 when it is not picked. */
    [[nodiscard]] double picked(const QString &productId) const;
    [[nodiscard]] bool isPicked(const QString &productId) const { return picked(productId) > 0; }
    /** The picked products in the order they were picked, each with its quantity. */
    [[nodiscard]] const ProductList &products() const { return m_picked; }
    [[nodiscard]] bool isEmpty() const { return m_picked.isEmpty(); }

    /**
     * A tap on a card: picks an unpicked product with quantity 1, drops a product
     * picked at 1 or less; a product picked above 1 stays as it is.
     */
    std::optional<Notice> tap(const std::shared_ptr<Product> &product);
    /** The card's "+": one more. */
    std::optional<Notice> increase(const std::shared_ptr<Product> &product);
    /** The card's "−": one less; at 1 or below the product is dropped. Never refused. */
    void decrease(const std::shared_ptr<Product> &product);
    /**
     * A quantity typed for a picked product: 0 drops it; a product that is not
     * picked is not added by typing.
     */
    std::optional<Notice> setQuantity(const std::shared_ptr<Product> &product, double quantity);

    /** Drops a product from the selection (it was deleted). */
    void forget(const QString &productId) { drop(productId); }

    /**
     * A product arriving in a list answer: when a product with its id is picked,
     * the picked object takes the fresh fields (its chosen quantity stays) and is
     * returned in its place, so the list and the selection hold one object.
     * Products not picked take the quantity of the caller's order line, if any.
     */
    std::shared_ptr<Product> adopt(std::shared_ptr<Product> incoming);

    static const QString itemNotAvailable;
    static const QString quantityNotAvailable;
    static const QString totalAbove99999;
    static const QString totalAbove999;

private:
    void pick(const std::shared_ptr<Product> &product, double quantity);
    void drop(const QString &productId);
    [[nodiscard]] std::shared_ptr<Product> pickedEntry(const QString &productId) const;

    bool m_isSelecting;
    OrderType m_orderType;
    OrderItemList m_orderItems;
    ProductList m_picked;
};
