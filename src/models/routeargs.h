#pragma once

#include "expense.h"
#include "order.h"
#include "orderiteminput.h"
#include "ordertype.h"
#include "product.h"
#include "reporttype.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class ReportRows;

/**
 * The argument records that screens hand each other through the navigator (as
 * a QVariant holding the record). They are plain values; what they carry is
 * shared, not copied: lines are `OrderItemList` (shared line objects) and orders
 * are `std::shared_ptr<Order>`, so the opened screen works on the caller's
 * objects.
 */

/** Argument of "/search-product-list-screen": product search and selection. */
class ProductListPageArgs
{
public:
    /** True when an entry screen wants products back; false for browsing. */
    bool isSelecting = false;
    OrderType orderType = OrderType::none;
    /** The lines already in the caller's order; read, never changed. */
    OrderItemList orderItems;
};

/** Argument of "/create_sale" and "/create_purchase". */
class BillingPageArgs
{
public:
    /** The lines to start with (empty for a new sale). */
    OrderItemList orderItems;
    /** The open bill's identity; nothing for a new sale. */
    std::optional<QString> kotId;
    /** The table of the open bill; nothing, or the text "null", when there is none. */
    std::optional<QString> tableNo;

    /** True when the record names a table: `tableNo` is set and is not the text "null". */
    [[nodiscard]] bool hasTable() const;
    /** The record a screen uses when it was opened without one (no lines, no kotId, no table). */
    [[nodiscard]] static BillingPageArgs orEmpty(const QVariant &argument);
};

/** Argument of "/create_estimate". */
class EstimateBillingPageArgs
{
public:
    /** The estimate to show: a new one, or a stored one decoded from the backend. */
    std::shared_ptr<Order> estimateOrder;
    /** False for a new estimate, true for a stored one (its prices are rebuilt from its lines). */
    bool isEdit = false;
};

/** Argument of "/checkout". */
class CheckoutPageArgs
{
public:
    OrderType orderType = OrderType::sale;
    /** The order at checkout; the checkout writes its payments, party and receiver texts. */
    std::shared_ptr<Order> order;
    /** Unset for an order being entered; false for a saved sale opened to share or print. */
    std::optional<bool> editable;
};

/** Argument of "/create-product": the product editor. */
class CreateProductArgs
{
public:
    enum class Mode { NewProduct, EditProduct, CopyProduct };

    /** The backend "_id" of an existing product. */
    std::optional<QString> id;
    /** Open the editor as a copy of that product. */
    bool isCopy = false;

    /** New without an id (whatever `isCopy` says); edit or copy with one. */
    [[nodiscard]] Mode mode() const;
};

/**
 * Argument of "/table_page": one report's rows, exactly one list matching the
 * kind, and the kind as "ReportType." + its name ("ReportType.saleReturn").
 */
class tableArg
{
public:
    std::optional<QList<std::shared_ptr<Order>>> orders;
    std::optional<QList<Expense>> expenses;
    std::optional<ProductList> products;
    QString reportKind;
    /** The table's rows when they were prepared with the lists (a large report); else none. */
    std::shared_ptr<const ReportRows> prepared;
};

Q_DECLARE_METATYPE(ProductListPageArgs)
Q_DECLARE_METATYPE(BillingPageArgs)
Q_DECLARE_METATYPE(EstimateBillingPageArgs)
Q_DECLARE_METATYPE(CheckoutPageArgs)
Q_DECLARE_METATYPE(CreateProductArgs)
Q_DECLARE_METATYPE(tableArg)
