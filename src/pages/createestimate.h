#pragma once

#include "orderentrypage.h"

/**
 * The estimate screen ("/create_estimate", `EstimateBillingPageArgs`): a new
 * quotation, or a stored estimate opened for editing from the estimate report,
 * whose products' prices are then rebuilt from the unit prices stored with its
 * lines (`calculate`). Lines behave as the sale's (stock test on "+" and on a
 * typed quantity, the discount dialog); products also come from the camera
 * scan. "Continue" goes to the checkout as an estimate, keeping the order's
 * "_id" and other fields.
 */
class CreateEstimate : public OrderEntryPage
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(CreateEstimate)

public:
    explicit CreateEstimate(QObject *parent = nullptr);
    ~CreateEstimate() override;

    /**
     * Each line's product gets its prices from the unit price stored with the
     * line in the estimate (GST included, two decimals), as a total typed into
     * the discount dialog; `storedPrices` are those prices in line order.
     */
    void calculate(const QList<double> &storedPrices);

protected:
    void startOrder(const QVariant &argument) override;
};
