#pragma once

#include "doclayout.h"

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <vector>

class QIODevice;
class QPainter;
class QPaintDevice;
class QTextLayout;

namespace tavlo::documents {

/** Text laid out for one paint device, placed at a point of its page (in points). */
struct PlacedText
{
    std::shared_ptr<QTextLayout> text;
    QPointF origin;
};

struct PlacedLine
{
    QLineF line;
    qreal thickness = 1;
    QColor color;
};

/** A matrix code in the square `area` of its page (in points). */
struct PlacedCode
{
    std::shared_ptr<const MatrixCode> code;
    QRectF area;
};

/** One page of a laid-out document; lengths in points. */
struct Page
{
    qreal width = 0;
    qreal height = 0;
    std::vector<PlacedText> texts;
    std::vector<PlacedLine> lines;
    std::vector<PlacedCode> codes;
};

/**
 * Lays `layout` out with the text metrics of `device` (its resolution): wraps
 * the text, sizes the columns, breaks the pages (repeating table headers) or, for
 * a roll, makes one page as tall as the content.
 */
[[nodiscard]] std::vector<Page> layOut(const Layout &layout, const QPaintDevice &device);

/** Draws a page laid out for the painter's device. */
void paint(QPainter &painter, const Page &page);

/**
 * Writes `layout` as a PDF document to `out`, the fonts embedded. Page sizes are
 * whole points (as the PDF writer keeps them). False with a reason on failure.
 */
[[nodiscard]] bool writePdf(const Layout &layout, QIODevice &out, QString *error = nullptr);

/**
 * Writes the PDF to `path`, replacing an earlier file only once the new one is
 * complete.
 */
[[nodiscard]] bool writePdfFile(const Layout &layout, const QString &path,
                                QString *error = nullptr);

/**
 * Draws every page on white at `dotsPerInch` (a thermal printer's 203 dpi, say):
 * the raster form of the same document.
 */
[[nodiscard]] std::vector<QImage> renderImages(const Layout &layout, qreal dotsPerInch);

} // namespace tavlo::documents
