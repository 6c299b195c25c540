/*
 * Sets up the shared order page for a purchase: the constructor fixes its quantity rules,
 * startOrder fills the draft, and _onCreateProduct opens the editor for a new product.
 */
#include "createpurchase.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "core/logging.h"
#include "models/routeargs.h"
#include "state/draftorder.h"

CreatePurchase::CreatePurchase(QObject *parent)
    : OrderEntryPage(OrderType::purchase,
                     Rules{.stockLimit = false,
                           .refuseNegative = true,
                           .maxQuantity = 99999,
                           .refuseScannedDuplicate = false,
                           .emptyMessage = noProductsText},
                     parent)
{}

CreatePurchase::~CreatePurchase() = default;

void CreatePurchase::startOrder(const QVariant &argument)
{
    // Only the lines of an open purchase bill are taken; its kotId and table are not.
    Order order;
    // The page may be opened without an argument; the purchase then starts with no lines.
    order.orderItems = BillingPageArgs::orEmpty(argument).orderItems;
    order.kotId = QString();
    order.tableNo = QStringLiteral("-1");
    QString error;
    // A failed copy is logged and ends in an empty draft, so the page still opens.
    if (!draft()->load(order, &error)) {
        qCWarning(lcPages) << "the purchase lines could not be copied:" << error;
        draft()->clear();
    }
}

void CreatePurchase::_onCreateProduct()
{
    navigator().pushNamed(Routes::createProduct, QVariant::fromValue(CreateProductArgs{}));
}
