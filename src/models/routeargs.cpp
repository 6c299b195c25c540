/*
 * Interprets the records screens are opened with: whether one names a table, which editor mode
 * applies, and what replaces an argument that cannot be converted.
 */
#include "routeargs.h"

#include <QVariant>

bool BillingPageArgs::hasTable() const
{
    return tableNo.has_value() && !tavlo::isNullText(*tableNo);
}

BillingPageArgs BillingPageArgs::orEmpty(const QVariant &argument)
{
    if (argument.canConvert<BillingPageArgs>())
        return argument.value<BillingPageArgs>();
    return {};
}

CreateProductArgs::Mode CreateProductArgs::mode() const
{
    if (!id)
        return Mode::NewProduct;
    return isCopy ? Mode::CopyProduct : Mode::EditProduct;
}
