#pragma once

#include <QImage>
#include <QString>

/** Reads a QR code back from a picture with zxing-cpp, as a phone's UPI app would. */
namespace qrreadback {

/** The text of the one QR code in `image`; "" when none could be read. */
[[nodiscard]] QString decode(const QImage &image);

/** The QR codes of every page of a PDF, drawn at `dpi` by pdftoppm; one text per page ("" when none). */
[[nodiscard]] QStringList decodePdf(const QString &path, int dpi = 150);

} // namespace qrreadback
