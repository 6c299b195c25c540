#include "ordertotals.h"

#include "core/textforms.h"

namespace {

/** A decimal text as a number; "null", "" and anything that is not a number count 0. */
double numberOr0(const QString &text)
{
    double value = 0;
    return tavlo::parseNumber(text, value) ? value : 0;
}

} // namespace

OrderTotals OrderTotals::of(const OrderItemList &lines, OrderType type)
{
    const bool purchase = type == OrderType::purchase;
    OrderTotals totals;
    for (const auto &line : lines) {
        if (!line || !line->product)
            continue;
        const Product &p = *line->product;
        const double q = line->quantity;
        const double unitPrice = purchase ? p.purchasePrice : p.sellingPrice;
        const QString &baseText = purchase ? p.basePurchasePrice : p.baseSellingPrice;
        double base = unitPrice;
        if (!tavlo::isNullText(baseText))
            base = numberOr0(baseText);
        totals.totalPrice += q * unitPrice;
        totals.totalbasePrice += q * base;
        totals.totalgstPrice = tavlo::fixed2Value(
            totals.totalgstPrice + q * numberOr0(purchase ? p.purchaseIGST : p.saleIGST));
        totals.totalDiscount += numberOr0(line->discountAmt);
    }
    return totals;
}

QString OrderTotals::totalPriceText() const
{
    return tavlo::fixed2(totalPrice);
}

QString OrderTotals::totalbasePriceText() const
{
    return tavlo::fixed2(totalbasePrice);
}

QString OrderTotals::totalgstPriceText() const
{
    return tavlo::fixed2(totalgstPrice);
}

QString OrderTotals::totalDiscountText() const
{
    return tavlo::fixed2(totalDiscount);
}

LineAmounts LineAmounts::of(const OrderItemInput &line, OrderType type)
{
    LineAmounts amounts;
    if (!line.product)
        return amounts;
    const Product &p = *line.product;
    const double q = line.quantity;
    const bool noGst = tavlo::isNullText(p.GSTRate);
    if (type == OrderType::purchase) {
        if (p.purchasePrice == 0 || noGst) {
            amounts.amount = tavlo::fixed2Value(p.purchasePrice * q);
        } else {
            amounts.amount = tavlo::fixed2Value(numberOr0(p.basePurchasePrice) * q);
            amounts.tax = tavlo::fixed2Value(numberOr0(p.purchaseIGST) * q);
        }
        amounts.itemTotal = p.purchasePrice * q;
        return amounts;
    }
    if (noGst) {
        amounts.amount = tavlo::fixed2Value(p.sellingPrice * q);
    } else {
        amounts.amount = tavlo::fixed2Value(numberOr0(p.baseSellingPrice) * q);
        amounts.tax = tavlo::fixed2Value(numberOr0(p.saleIGST) * q);
    }
    amounts.itemTotal = p.sellingPrice * q;
    return amounts;
}
