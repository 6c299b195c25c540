/*
 * Reads the rate and the typed prices from the form's texts, rounds each derived amount to two
 * decimals and writes the results back as texts. apply() first lets rateOf() decide whether to run
 * at all, then handles the sale side by mode and the purchase side after it. The form is changed
 * in place, and the returned texts concern the selling prices only.
 */
#include "gstcomputation.h"

#include "core/textforms.h"
#include "core/typednumber.h"

namespace GstComputation {
namespace {

using tavlo::fixed2;
using tavlo::fixed2Value;

std::optional<double> priceOf(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return tavlo::TypedNumber::read(*text, 9, 4).value;
}

/** The amounts of one GST-inclusive price. */
struct Split
{
    QString base;
    QString igst;
    QString cgst;
    QString sgst;
};

/** A price and its two-decimal base: IGST is the difference, CGST its half, SGST the rest. */
Split splitOf(double price, double base)
{
    const double igst = fixed2Value(price - base);
    const double cgst = fixed2Value(igst / 2);
    return {fixed2(base), fixed2(igst), fixed2(cgst), fixed2(igst - cgst)};
}

// Takes the tax out of a price that contains it. A price of 100 at 18 % gives base 84.75, IGST
// 15.25, CGST 7.63 (7.625 rounded up) and SGST 7.62.
Split splitInclusive(double price, double rate)
{
    return splitOf(price, fixed2Value(price * 100 / (100 + rate)));
}

void writeSale(ProductFormInput &form, const Split &s)
{
    form.baseSellingPriceGst = s.base;
    form.saleigst = s.igst;
    form.salecgst = s.cgst;
    form.salesgst = s.sgst;
}

} // namespace

std::optional<double> rateOf(const std::optional<QString> &rateText)
{
    if (!rateText)
        return std::nullopt;
    const auto rate = tavlo::TypedNumber::read(*rateText, 3, 4).value;
    if (!rate || *rate > 100)
        return std::nullopt;
    return rate;
}

FieldTexts apply(ProductFormInput &form, Mode mode)
{
    FieldTexts shown;
    const auto rate = rateOf(form.gstRate);
    // The empty result tells the editor to leave its fields unchanged.
    if (!form.condition || !rate)
        return shown;

    if (mode == Mode::Included) {
        if (const auto selling = priceOf(form.sellingPrice)) {
            const Split s = splitInclusive(*selling, *rate);
            writeSale(form, s);
            shown.baseSellingPrice = s.base;
        }
    } else if (const auto typedBase = priceOf(form.baseSellingPriceGst)) {
        // Stored with two decimals, so that base + IGST is exactly the selling price.
        const double base = fixed2Value(*typedBase);
        // A typed base of 200 at 5 % gives a selling price of 210 and an IGST of 10.
        const double selling = fixed2Value(base + base * (*rate / 100));
        form.sellingPrice = fixed2(selling);
        writeSale(form, splitOf(selling, base));
        shown.sellingPrice = fixed2(selling);
    }

    // Runs in both modes, even when the sale step was skipped.
    if (const auto purchase = priceOf(form.purchasePrice)) {
        const Split s = splitInclusive(*purchase, *rate);
        form.basePurchasePriceGst = s.base;
        form.purchaseigst = s.igst;
        form.purchasecgst = s.cgst;
        form.purchasesgst = s.sgst;
    }
    return shown;
}

} // namespace GstComputation
