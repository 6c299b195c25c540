#pragma once

#include "doclayout.h"
#include "receiptdocument.h"

#include <QImage>

/**
 * Documents as a receipt printer prints them: one-bit pictures exactly as wide
 * as the printer's row of dots, drawn by the same renderer as the PDFs, so every
 * script and the rupee sign print as on screen whatever fonts the printer has.
 */
namespace tavlo::documents {

/** The paper a receipt printer takes. */
enum class PaperWidth { mm80, mm58 };

/** Dots per millimetre of a 203 dpi print head. */
inline constexpr int kPrinterDotsPerMm = 8;

/** The printable row of dots: 576 on 80 mm paper (72 mm), 384 on 58 mm paper (48 mm). */
[[nodiscard]] int printableDots(PaperWidth paper);

/** The roll layout made for the paper: the 80 mm receipt, or the 57 mm one on 58 mm paper. */
[[nodiscard]] RollWidth rollFor(PaperWidth paper);

/**
 * `layout` on a page as wide as the printable dots: the margin shrinks by
 * what the printer leaves blank at each edge, so the text keeps its width and
 * wraps as on the PDF (top and bottom margins shrink alike; a roll needs none).
 */
[[nodiscard]] Layout fitToDots(Layout layout, int dots);

/**
 * The document drawn at the print head's resolution onto a strip `dots` wide
 * (the layout fitted first), thresholded to black and white: a one-bit image
 * (`QImage::Format_Mono`, colour 0 white, colour 1 black). Only the first page
 * of a paged layout. Safe on any thread once the fonts are registered
 * (`documentFontFamilies()` on the GUI thread).
 */
[[nodiscard]] QImage thermalRaster(const Layout &layout, int dots);

} // namespace tavlo::documents
