/*
 * Renders a PDF to PNG pages with the pdftoppm program and reads the QR code of each picture with
 * zxing-cpp. A page without a readable code yields an empty string and so keeps its place in the
 * list.
 */
#include "qrreadback.h"

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <ZXing/ReadBarcode.h>

namespace qrreadback {

QString decode(const QImage &image)
{
    if (image.isNull())
        return QString();
    // One byte a dot, as the Lum format expects. The row stride is passed along because QImage
    // pads its rows to four bytes.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(
        ZXing::ImageView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                         static_cast<int>(grey.bytesPerLine())),
        hints);
    if (!result.isValid())
        return QString();
    return QString::fromStdString(result.text());
}

QStringList decodePdf(const QString &path, int dpi)
{
    QTemporaryDir dir;
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), path,
                    dir.filePath(QStringLiteral("page"))});
    // An empty list means that the tool failed, unlike a list of empty strings.
    if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitCode() != 0)
        return {};
    QStringList texts;
    const QStringList pages =
        QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (const QString &page : pages)
        texts << decode(QImage(dir.filePath(page)));
    return texts;
}

} // namespace qrreadback
