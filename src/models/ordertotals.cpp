/*
 * Works out the money figures of an order and of a single line. Both calculations pick purchase or
 * selling prices through PriceFields, so the choice by order kind is made in one place. They
 * differ in what marks missing details: the totals look at the base price text, the line amounts
 * at the GST rate.
 */
#include "ordertotals.h"

#include "core/textforms.h"

namespace {

/** A decimal text as a number; "null", "" and anything that is not a number count 0. */
double numberOr0(const QString &text)
{
    double value = 0;
    return tavlo::parseNumber(text, value) ? value : 0;
}

/** The price fields an order kind counts: purchase prices for a purchase, else selling prices. */
struct PriceFields
{
    double unitPrice;
    // Refers into the Product, which must outlive this object; both users keep it local while the
    // line holds the product.
    const QString &baseText;
    const QString &igstText;

    PriceFields(const Product &p, OrderType type)
        : unitPrice(type == OrderType::purchase ? p.purchasePrice : p.sellingPrice),
          baseText(type == OrderType::purchase ? p.basePurchasePrice : p.baseSellingPrice),
          igstText(type == OrderType::purchase ? p.purchaseIGST : p.saleIGST)
    {}
};

} // namespace

// Two units at unit price 118, base "100", IGST "18" and discount "5" give 236, 200, 36 and 5.
OrderTotals OrderTotals::of(const OrderItemList &lines, OrderType type)
{
    OrderTotals totals;
    for (const auto &line : lines) {
        if (!line || !line->product)
            continue;
        const PriceFields fields(*line->product, type);
        const double q = line->quantity;
        // Only an unset text falls back to the unit price; another unreadable text counts 0.
        const double base =
            tavlo::isNullText(fields.baseText) ? fields.unitPrice : numberOr0(fields.baseText);
        totals.totalPrice += q * fields.unitPrice;
        totals.totalbasePrice += q * base;
        // Rounds the running sum, not just the end result: three lines of 0.333 give 0.33, 0.66,
        // 0.99, where rounding once would give 1.00.
        totals.totalgstPrice =
            tavlo::fixed2Value(totals.totalgstPrice + q * numberOr0(fields.igstText));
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

// Two units at unit price 118, base "100" and IGST "18" give amount 200, tax 36 and item total
// 236. Without GST details the amount is 236 and the tax stays 0. A line without a product gives
// zeros.
LineAmounts LineAmounts::of(const OrderItemInput &line, OrderType type)
{
    LineAmounts amounts;
    if (!line.product)
        return amounts;
    const Product &p = *line.product;
    const PriceFields fields(p, type);
    const double q = line.quantity;
    // A purchase at price 0 is counted as one without GST details.
    const bool noGst =
        tavlo::isNullText(p.GSTRate) || (type == OrderType::purchase && p.purchasePrice == 0);
    if (noGst) {
        amounts.amount = tavlo::fixed2Value(fields.unitPrice * q);
    } else {
        amounts.amount = tavlo::fixed2Value(numberOr0(fields.baseText) * q);
        amounts.tax = tavlo::fixed2Value(numberOr0(fields.igstText) * q);
    }
    amounts.itemTotal = fields.unitPrice * q;
    return amounts;
}
