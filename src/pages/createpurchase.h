#pragma once

#include "orderentrypage.h"

/**
 * The purchase screen ("/create_purchase", `BillingPageArgs` or none): the
 * products bought from a supplier and their quantities, at their stored
 * purchase prices. Products come from the product list ("Add Product");
 * "Create Product" opens the product editor for one that does not exist yet.
 * No discounts and no stock test (a purchase adds stock): a typed quantity
 * below 0 is refused, 0 removes the line, and a line holds at most 99999.
 * "Continue" goes to the checkout as a purchase.
 */
class CreatePurchase : public OrderEntryPage
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(CreatePurchase)

public:
    explicit CreatePurchase(QObject *parent = nullptr);
    ~CreatePurchase() override;

    /** "Create Product": the product editor for a new product. */
    Q_INVOKABLE void _onCreateProduct();

protected:
    void startOrder(const QVariant &argument) override;
};
