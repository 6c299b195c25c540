/*
 * Reads quantities through one parser for both isQuantity() and quantity(), so the two agree on
 * what counts as a number, while edited() warns about a minus sign without touching the text.
 */
#include "quantityfield.h"

#include "app/globalservices.h"
#include "core/locator.h"
#include "core/typednumber.h"

const QString QuantityField::negativeMessage = QStringLiteral("Negative quantity not allowed");

void QuantityField::edited(const QString &text)
{
    if (text.contains(QLatin1Char('-')) && locator().isRegistered<GlobalServices>())
        locator().get<GlobalServices>().errorSnackBar(negativeMessage);
}

bool QuantityField::isQuantity(const QString &text)
{
    return tavlo::TypedNumber::read(text).ok();
}

double QuantityField::quantity(const QString &text)
{
    // A typed 0 and unreadable text both give 0 here, so callers need isQuantity() to tell them
    // apart.
    return tavlo::TypedNumber::read(text).value.value_or(0);
}
