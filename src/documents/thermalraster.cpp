/*
 * Turns a laid-out document into the one-bit picture a thermal head prints. The layout is narrowed
 * to the printable width, measured at print resolution, painted in colour on a canvas of the
 * resulting height, then reduced to black and white dot by dot. All images carry the same
 * resolution, so measuring and painting agree.
 */
#include "thermalraster.h"

#include "docrenderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavlo::documents {

namespace {

constexpr int kDotsPerMeter = kPrinterDotsPerMm * 1000;

/**
 * Grey below this is a dot: the mid-grey rules of the PDF print solid, and
 * antialiased edges of more than about a third coverage print, which keeps thin
 * strokes (Devanagari's, the rupee sign's) whole on a thermal head.
 */
constexpr int kDarkBelow = 160;

} // namespace

int printableDots(PaperWidth paper)
{
    return paper == PaperWidth::mm80 ? 72 * kPrinterDotsPerMm : 48 * kPrinterDotsPerMm;
}

RollWidth rollFor(PaperWidth paper)
{
    return paper == PaperWidth::mm80 ? RollWidth::mm80 : RollWidth::mm57;
}

Layout fitToDots(Layout layout, int dots)
{
    const qreal printable = qreal(dots) / kPrinterDotsPerMm * kPointsPerMm;
    // For an 80 mm page and 576 dots, the printable width is 72 mm and each edge 4 mm. A 5 mm
    // margin becomes 1 mm, and the text stays 70 mm wide. A margin smaller than the edge stops at
    // 0, and the text then narrows.
    const qreal edge = (layout.pageWidth - printable) / 2;
    layout.margin = std::max<qreal>(0, layout.margin - edge);
    layout.pageWidth = printable;
    return layout;
}

QImage thermalRaster(const Layout &layout, int dots)
{
    const Layout fitted = fitToDots(layout, dots);
    // A single pixel is enough for measuring: the layout needs the resolution, and the height is
    // not known until it is done.
    QImage canvas(1, 1, QImage::Format_RGB32);
    canvas.setDotsPerMeterX(kDotsPerMeter);
    canvas.setDotsPerMeterY(kDotsPerMeter);
    const std::vector<Page> pages = layOut(fitted, canvas);
    if (pages.empty())
        return {};
    const Page &page = pages.front();
    const qreal scale = canvas.logicalDpiY() / 72.0;
    // Page heights are in points, 72 to the inch. The 0.01 absorbs rounding noise, so 564.005 dots
    // give 564 rows, not 565.
    const int height = std::max(1, static_cast<int>(std::ceil(page.height * scale - 0.01)));

    canvas = QImage(dots, height, QImage::Format_RGB32);
    canvas.setDotsPerMeterX(kDotsPerMeter);
    canvas.setDotsPerMeterY(kDotsPerMeter);
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        paint(painter, page);
    }

    QImage strip(dots, height, QImage::Format_Mono);
    strip.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    strip.setDotsPerMeterX(kDotsPerMeter);
    strip.setDotsPerMeterY(kDotsPerMeter);
    strip.fill(0);
    for (int y = 0; y < height; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        uchar *out = strip.scanLine(y);
        for (int x = 0; x < dots; ++x) {
            // Mono rows pack eight dots to a byte, leftmost in the highest bit: x = 10 sets 0x20
            // in byte 1.
            if (qGray(in[x]) < kDarkBelow)
                out[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
        }
    }
    return strip;
}

} // namespace tavlo::documents
