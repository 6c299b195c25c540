#pragma once

#include "orderiteminput.h"
#include "ordertype.h"

#include <QString>

/**
 * The four totals of an order as the checkout and the pending-bill tiles show
 * them. A purchase counts purchase prices, every other kind selling prices.
 *
 * - `totalPrice` ("Grand Total"): the sum of quantity x unit price (GST included).
 * - `totalbasePrice` ("Sub Total"): the sum of quantity x base price; a product
 *   without a base price text counts its unit price.
 * - `totalgstPrice` ("Tax GST"): the sum of quantity x per-unit IGST, rounded to
 *   two decimals after each line.
 * - `totalDiscount` ("Discount"): the sum of the lines' discount texts (a
 *   discount is that of the whole line).
 *
 * The grand total does not subtract the discount: line prices already carry it.
 * A line without a product counts nothing; a text that is not a number counts 0.
 */
struct OrderTotals
{
    double totalPrice = 0;
    double totalbasePrice = 0;
    double totalgstPrice = 0;
    double totalDiscount = 0;

    [[nodiscard]] static OrderTotals of(const OrderItemList &lines, OrderType type);

    /** The totals as shown: exactly two decimals (`tavlo::fixed2`). */
    [[nodiscard]] QString totalPriceText() const;
    [[nodiscard]] QString totalbasePriceText() const;
    [[nodiscard]] QString totalgstPriceText() const;
    [[nodiscard]] QString totalDiscountText() const;
};

/**
 * What a cart-line card shows for one line: the taxable amount, the tax and the
 * item total, computed as the entry screens' cards compute them (card kind
 * "purchase" for a purchase, "sale" or "estimate" for the others).
 */
struct LineAmounts
{
    /** Base price x quantity with two decimals (unit price x quantity without GST details). */
    double amount = 0;
    /** Per-unit IGST x quantity with two decimals; 0 without GST details. */
    double tax = 0;
    /** Unit price (GST included) x quantity, not rounded. */
    double itemTotal = 0;

    [[nodiscard]] static LineAmounts of(const OrderItemInput &line, OrderType type);
};
