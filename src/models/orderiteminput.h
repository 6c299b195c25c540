#pragma once

#include "core/textforms.h"
#include "product.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>

/**
 * One line of an order. The line refers to its product by shared pointer: the
 * product list hands out its own product objects and order entry keeps the
 * product's `quantityToBeSold` in step with the line's `quantity`.
 *
 * The line forms read the product's prices and tax texts, not the line's own
 * `price` and tax texts (which only record what was decoded).
 */
class OrderItemInput
{
public:
    /** The fixed "_id" every sales-return line carries. */
    static constexpr const char *kSaleReturnLineId = "657442744ee866a10928da95";

    double price = 0;
    double quantity = 0;
    std::shared_ptr<Product> product;
    QString saleSGST = QStringLiteral("null");
    QString saleCGST = QStringLiteral("null");
    QString baseSellingPrice = QStringLiteral("null");
    QString saleIGST = QStringLiteral("null");
    /** Discount of the whole line, a decimal text ("0" for a new line). */
    QString discountAmt = QStringLiteral("0");

    /**
     * Decodes a line. Fails on a missing or non-numeric "price", a "quantity" that
     * is not a JSON number, a product that does not decode, or an
     * "originalbaseSellingPrice" that is not a number.
     */
    [[nodiscard]] static std::optional<OrderItemInput> fromMap(const tavlo::Json &json,
                                                               QString *error = nullptr);

    /**
     * Sale and estimate form: "price", "quantity", "product" (its "_id"), "saleCGST",
     * "saleSGST", "baseSellingPrice", "saleIGST", "discountAmt",
     * "originalbaseSellingPrice". Fails without a product, or when the product's
     * base price or the discount is not a number.
     */
    [[nodiscard]] std::optional<tavlo::Json> toSaleMap(QString *error = nullptr) const;

    /** Open-bill and copy form: as `toSaleMap` with the whole product (`toMapForBilling`). */
    [[nodiscard]] std::optional<tavlo::Json> toMapCopy(QString *error = nullptr) const;

    /** Purchase form: "price", "discount" (0), "quantity", "product" (its "_id"). Never fails. */
    [[nodiscard]] tavlo::Json toPurchaseMap() const;

    /** Sales-return form: "price", "quantity", "product" (its "_id"), "_id". Fails without a
     * product. */
    [[nodiscard]] std::optional<tavlo::Json> toSaleReturnMap(QString *error = nullptr) const;

    /** An independent copy made through the copy form and decoded again (product included). */
    [[nodiscard]] std::shared_ptr<OrderItemInput>
    copyThroughCopyForm(QString *error = nullptr) const;

private:
    [[nodiscard]] std::optional<tavlo::Json> saleLikeMap(bool wholeProduct, QString *error) const;
};

/** The lines of an order; copying the list shares the line objects. */
using OrderItemList = QList<std::shared_ptr<OrderItemInput>>;

Q_DECLARE_METATYPE(OrderItemList)
