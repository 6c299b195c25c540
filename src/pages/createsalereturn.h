#pragma once

#include "orderentrypage.h"

/**
 * The sales return screen ("/create_sale_return", no argument): the products a
 * customer brings back, built like a sale from the product list and the camera
 * scan, always starting empty. A return adds stock, so no quantity is refused
 * for want of it. A long press opens the short discount dialog. "Continue"
 * goes to the checkout as a sales return.
 */
class CreateSaleReturn : public OrderEntryPage
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(CreateSaleReturn)

public:
    explicit CreateSaleReturn(QObject *parent = nullptr);
    ~CreateSaleReturn() override;

    /** A long press on a line: the short discount dialog. */
    Q_INVOKABLE void showAddDiscountDialog(int row) { showaddDiscountDialouge(row); }

protected:
    void startOrder(const QVariant &argument) override;
};
