#pragma once

#include "productforminput.h"

#include <QString>

#include <optional>

/**
 * The product editor's GST price computation. The shop enters either the
 * GST-inclusive selling price (Included) or the price without GST (Excluded);
 * the other one and the per-unit CGST, SGST and IGST amounts are derived, for
 * sale and for purchase (a purchase price is always taken as GST-inclusive).
 *
 * Every amount is written with two decimals (halves away from zero). The IGST is
 * the price minus the two-decimal base, CGST is half of it, and SGST is IGST
 * minus CGST, so base + IGST gives the price back and the halves add up to the
 * whole.
 */
namespace GstComputation {

enum class Mode { Included = 1, Excluded = 2 };

/** What the editor's read-only price fields show after a computation; unset: unchanged. */
struct FieldTexts
{
    std::optional<QString> sellingPrice;
    std::optional<QString> baseSellingPrice;
};

/** The GST rate as a computation uses it: a plain number from 0 to 100; nothing otherwise. */
[[nodiscard]] std::optional<double> rateOf(const std::optional<QString> &rateText);

/**
 * Runs the computation on `form` in `mode`. Does nothing unless `form.condition`
 * is set and the rate is a number; a step whose price is empty or not a number is
 * skipped and leaves its amounts as they were.
 */
FieldTexts apply(ProductFormInput &form, Mode mode);

} // namespace GstComputation
