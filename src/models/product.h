#pragma once

#include "core/datetime.h"
#include "core/textforms.h"

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>

/**
 * An inventory item as the backend sends it and as order lines carry it back.
 *
 * Prices used in arithmetic are numbers; the GST rate and the tax amounts are
 * texts kept exactly as they travel ("null" when the item has no GST details).
 */
class Product
{
public:
    std::optional<QString> name;
    /** Selling price per unit, GST included. */
    double sellingPrice = 0;
    std::optional<QString> barCode;
    /** Stock on hand. */
    double quantity = 0;
    /** Purchase price per unit, GST included. */
    double purchasePrice = 0;
    /** Id of the owning shop. */
    std::optional<QString> user;
    std::optional<QString> image;
    std::optional<QString> _id;
    std::optional<QString> hsn;
    std::optional<double> mrp;
    tavlo::DateTime createdAt;
    /** "__v", the record version. */
    std::optional<qint64> _v;
    QString GSTRate = QStringLiteral("null");
    QString saleCGST = QStringLiteral("null");
    QString saleIGST = QStringLiteral("null");
    QString saleSGST = QStringLiteral("null");
    QString baseSellingPrice = QStringLiteral("null");
    QString purchaseCGST = QStringLiteral("null");
    QString purchaseIGST = QStringLiteral("null");
    QString purchaseSGST = QStringLiteral("null");
    QString basePurchasePrice = QStringLiteral("null");
    /** Quantity chosen for the order being built. */
    std::optional<double> quantityToBeSold;
    QString sellerName = QStringLiteral("null");
    std::optional<QString> batchNumber;
    std::optional<QDate> expiryDate;

    /**
     * Decodes an item. Fails on a value of the wrong kind, a missing or malformed
     * "createdAt", a non-numeric price text, or an "expiryDate" that does not start
     * with YYYY-MM-DD.
     */
    [[nodiscard]] static std::optional<Product> fromMap(const tavlo::Json &json,
                                                        QString *error = nullptr);

    /**
     * The whole item as an order line carries it (open bills and copies).
     * `fromMap` of this form gives the same item back.
     */
    [[nodiscard]] tavlo::Json toMapForBilling() const;

    friend bool operator==(const Product &, const Product &) = default;
};

/** Products shared between the product list, the selection it returns and order lines. */
using ProductList = QList<std::shared_ptr<Product>>;

/** A component of a product made of other items. */
class SubProduct
{
public:
    std::optional<QString> name;
    /** The "_id" of the component item. */
    std::optional<QString> inventoryId;
    /** Units of the component that one unit of the product uses. */
    double quantity = 0;

    /** Decodes a component; "quantity" must be a JSON number. */
    [[nodiscard]] static std::optional<SubProduct> fromMap(const tavlo::Json &json,
                                                           QString *error = nullptr);
    /** {"name", "inventoryId", "quantity"}, the quantity as a number. */
    [[nodiscard]] tavlo::Json toMap() const;

    friend bool operator==(const SubProduct &, const SubProduct &) = default;
};

Q_DECLARE_METATYPE(ProductList)
Q_DECLARE_METATYPE(std::shared_ptr<Product>)
