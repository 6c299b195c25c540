#pragma once

#include "product.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

/**
 * The product editor's form: the body of the create and update requests.
 * Prices, quantity and tax values are texts here, exactly as typed or loaded.
 */
class ProductFormInput
{
public:
    std::optional<QString> name;
    std::optional<QString> purchasePrice;
    std::optional<QString> sellingPrice;
    std::optional<QString> barCode;
    /** Stock; unset: not sent, so an update leaves the stock alone. */
    std::optional<QString> quantity;
    /** Picture address; never sent. */
    std::optional<QString> image;
    /** Backend id of the item being edited; nothing for a new item. */
    std::optional<QString> id;
    std::optional<QString> gstRate;
    std::optional<QString> salecgst;
    std::optional<QString> saleigst;
    std::optional<QString> salesgst;
    std::optional<QString> hsn;
    std::optional<QString> mrp;
    std::optional<QString> purchasecgst;
    std::optional<QString> purchaseigst;
    std::optional<QString> purchasesgst;
    std::optional<QString> baseSellingPriceGst;
    std::optional<QString> basePurchasePriceGst;
    std::optional<QString> sellerName;
    bool available = true;
    std::optional<QString> batchNumber;
    std::optional<QDate> expiryDate;
    /** Unit of measure; kept, not sent. */
    std::optional<QString> unit;
    std::optional<bool> GSTincluded = true;
    std::optional<QList<SubProduct>> subProducts;
    /** GST details are given: the GST keys are sent. Set by the editor only. */
    bool condition = false;

    /**
     * Loads an item from the backend into the form. Fails when "subProducts" is
     * missing or not a list of components, or on a value of the wrong kind.
     */
    [[nodiscard]] static std::optional<ProductFormInput> fromMap(const tavlo::Json &json,
                                                                 QString *error = nullptr);

    /** The body of the create and update requests. */
    [[nodiscard]] tavlo::Json toMap() const;

    friend bool operator==(const ProductFormInput &, const ProductFormInput &) = default;
};
