/*
 * Gives the shared order page the rules of a sales return, with no stock limit and repeated scans
 * accepted, and starts it from a cleared draft.
 */
#include "createsalereturn.h"

#include "state/draftorder.h"

CreateSaleReturn::CreateSaleReturn(QObject *parent)
    : OrderEntryPage(OrderType::saleReturn,
                     Rules{.stockLimit = false,
                           .refuseNegative = false,
                           .maxQuantity = 0,
                           .refuseScannedDuplicate = false,
                           .emptyMessage = noProductsText},
                     parent)
{}

CreateSaleReturn::~CreateSaleReturn() = default;

// The argument is unnamed because it is not read.
void CreateSaleReturn::startOrder(const QVariant &)
{
    // A new return: "_id" "0", no lines, table "-1".
    draft()->clear();
}
