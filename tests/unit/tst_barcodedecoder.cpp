/*
 * Checks that the decoder reads barcodes from camera-like pictures and reports nothing when there
 * is no code. A data table crosses each code with each placement; for each row the test draws the
 * code, transforms it, sets it on a grey frame and compares the decoded text with the text that
 * was drawn. A separate test feeds the decoder a picture of stripes and words, then a null image.
 */
#include "barcodeimages.h"
#include "platform/barcodedecoder.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTransform>

// Lets the format travel through QVariant, which the test table's columns and QFETCH rely on.
Q_DECLARE_METATYPE(ZXing::BarcodeFormat)

namespace {

/** `code` placed on a larger grey frame, the way a camera sees a label on a counter. */
QImage onFrame(const QImage &code, const QTransform &transform)
{
    const QImage placed = code.transformed(transform, Qt::SmoothTransformation);
    // The extra size leaves an equal margin around the code: 120 pixels left and right, 90 above
    // and below.
    QImage frame(placed.width() + 240, placed.height() + 180, QImage::Format_RGB32);
    frame.fill(QColor(150, 150, 150));
    QPainter painter(&frame);
    // transformed() fills the corners of a rotated picture with black: cover them.
    painter.fillRect(120, 90, placed.width(), placed.height(), Qt::white);
    // Darken keeps the darker value per channel, so without the white fill beneath, the code's
    // light areas would come out as the frame's grey 150.
    painter.setCompositionMode(QPainter::CompositionMode_Darken);
    painter.drawImage(120, 90, placed);
    return frame;
}

} // namespace

/** Reading codes from camera-like pictures, on pictures zxing-cpp drew. */
class TestBarcodeDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodes_data();
    void decodes();
    void noCodeGivesNothing();
};

void TestBarcodeDecoder::decodes_data()
{
    QTest::addColumn<ZXing::BarcodeFormat>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTransform>("transform");

    using F = ZXing::BarcodeFormat;
    const QList<std::tuple<const char *, F, QString>> codes = {
        {"EAN-13", F::EAN13, "8901030865275"},
        {"EAN-8", F::EAN8, "96385074"},
        {"UPC-A", F::UPCA, "036000291452"},
        {"UPC-E", F::UPCE, "01234565"},
        {"Code 128", F::Code128, "TAV-128/x9"},
        {"Code 39", F::Code39, "SKU-42 A"},
        {"QR", F::QRCode, "upi://pay?pa=shop@bank&am=10"},
    };
    const QList<std::pair<const char *, QTransform>> placements = {
        {"plain", QTransform()},
        {"upright", QTransform().rotate(90)},
        {"upside down", QTransform().rotate(180)},
        {"tilted", QTransform().rotate(8)},
        {"twice the size", QTransform::fromScale(2.0, 2.0)},
        {"smaller", QTransform::fromScale(0.7, 0.7)},
    };
    for (const auto &[name, format, text] : codes) {
        // Seven codes times six placements give 42 rows, with names such as "QR, tilted".
        for (const auto &[placement, transform] : placements)
            QTest::addRow("%s, %s", name, placement) << format << text << transform;
    }
}

void TestBarcodeDecoder::decodes()
{
    QFETCH(ZXing::BarcodeFormat, format);
    QFETCH(QString, text);
    QFETCH(QTransform, transform);

    const QImage frame = onFrame(barcodeimages::drawn(format, text), transform);
    // An empty result becomes "(nothing)", which matches no row's text, so a missed code fails
    // with a readable message.
    QCOMPARE(BarcodeDecoder::decode(frame).value_or(QStringLiteral("(nothing)")), text);
}

void TestBarcodeDecoder::noCodeGivesNothing()
{
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(Qt::white);
    QPainter painter(&frame);
    painter.setPen(QPen(Qt::black, 3));
    // Draws 17 slanted lines, from x = 20 to x = 612; the last ends at 672, cut off by the frame's
    // edge.
    for (int x = 20; x < 620; x += 37)
        painter.drawLine(x, 40, x + 60, 440); // stripes that are not a code
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
    painter.drawText(QRect(0, 180, 640, 120), Qt::AlignCenter, QStringLiteral("Toor dal 1 kg"));
    painter.end();
    QCOMPARE(BarcodeDecoder::decode(frame), std::nullopt);
    QCOMPARE(BarcodeDecoder::decode(QImage()), std::nullopt);
}

QTEST_MAIN(TestBarcodeDecoder)
#include "tst_barcodedecoder.moc"
