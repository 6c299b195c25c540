#pragma once

#include <QImage>
#include <QString>

#include <optional>

/**
 * Reads one barcode from a picture (a camera frame): EAN-13, EAN-8, UPC-A,
 * UPC-E, Code 128, Code 39 or QR. The code may lie at any angle and any size
 * that keeps its bars apart. Safe to call from a worker thread.
 */
namespace BarcodeDecoder {

/** The text of the first code found in `image`; nothing when it shows none. */
[[nodiscard]] std::optional<QString> decode(const QImage &image);

} // namespace BarcodeDecoder
