#pragma once

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QImage>
#include <QString>

/** Codes drawn by zxing-cpp, for tests of the camera scanner's decoding. */
namespace barcodeimages {

/**
 * `text` as a code of `format`: black modules on white, each module `module`
 * pixels wide (a printed label seen from a hand's length), in a white quiet
 * zone of 12 modules.
 */
inline QImage drawn(ZXing::BarcodeFormat format, const QString &text, int module = 4)
{
    constexpr int quiet = 12;
    const bool square = format == ZXing::BarcodeFormat::QRCode;
    // The writer's smallest drawing: one pixel a module, no margin.
    const ZXing::BitMatrix matrix =
        ZXing::MultiFormatWriter(format).setMargin(0).encode(text.toStdString(), 0, 0);
    const int rows = square ? matrix.height() : 40;
    QImage image(matrix.width() + 2 * quiet, rows + 2 * quiet, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < rows; ++y) {
        uchar *row = image.scanLine(y + quiet);
        for (int x = 0; x < matrix.width(); ++x)
            row[x + quiet] = matrix.get(x, square ? y : 0) ? 0 : 255;
    }
    return image.scaled(image.width() * module, image.height() * module, Qt::IgnoreAspectRatio,
                        Qt::FastTransformation);
}

} // namespace barcodeimages
