/*
 * Finds one barcode in a picture by reducing it to 8-bit grey and handing the pixels to ZXing.
 */
#include "barcodedecoder.h"

#include <ZXing/ReadBarcode.h>

namespace BarcodeDecoder {

std::optional<QString> decode(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    // Grey levels are all the reader looks at; one byte a pixel is also the
    // cheapest form to hand it.
    const QImage grey = image.format() == QImage::Format_Grayscale8
                            ? image
                            : image.convertToFormat(QImage::Format_Grayscale8);
    // The view only points at the pixels of grey, so grey has to live until the read is done. The
    // stride is passed because rows can be longer than the picture is wide: QImage pads the rows
    // it allocates to four bytes, so 10 pixels take 12.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::EAN8 |
                     ZXing::BarcodeFormat::UPCA | ZXing::BarcodeFormat::UPCE |
                     ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::Code39 |
                     ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setMaxNumberOfSymbols(1);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}

} // namespace BarcodeDecoder
