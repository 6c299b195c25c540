#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

/**
 * What a printed document shows, described without drawing it: blocks of text,
 * tables, rules and spaces in a column, with lengths in PDF points (1/72 inch).
 *
 * The document builders (invoice, receipts, kitchen tickets) only produce this
 * description; `docrenderer.h` measures it on a paint device and draws it, onto
 * a PDF page or a raster image (a thermal printer gets the same rows).
 */
namespace tavlo::documents {

/** Points in one millimetre. */
constexpr qreal kPointsPerMm = 72.0 / 25.4;

struct TextStyle
{
    qreal size = 10;
    bool bold = false;
    QColor color = Qt::black;
};

/** A run of text in one style. */
struct Span
{
    QString text;
    TextStyle style;
};

/** One paragraph of a cell: its spans flow on one line and wrap where the cell ends. */
struct TextLine
{
    std::vector<Span> spans;
    /** Space above this paragraph inside its cell. */
    qreal spaceBefore = 0;
};

/** A table cell: paragraphs stacked top to bottom. */
struct Cell
{
    std::vector<TextLine> lines;
};

/** Where a table narrower than the page sits, and where the gaps between its columns go. */
enum class Placement { Start, Center, End, SpaceBetween };

/** A horizontal line across the content width. */
struct Rule
{
    qreal thickness = 1;
    QColor color = Qt::black;
    qreal spaceAbove = 0;
    qreal spaceBelow = 0;
};

/**
 * How wide a column is. `width` > 0: that wide, or as wide as its widest word
 * when that is wider (a number is never broken). `width` 0: as wide as its widest
 * text, at most `maxWidth` when that is set. `fill`: takes the width left over.
 * Text wraps inside the column; when the columns do not fit, the wrapping ones
 * (`wrap`) give way first.
 */
struct Column
{
    qreal width = 0;
    qreal maxWidth = 0;
    bool fill = false;
    bool wrap = false;
    Qt::Alignment align = Qt::AlignLeft;
};

/**
 * Rows of cells in columns. Header rows start the table and start it again on
 * every further page; rows are kept whole on one page.
 */
struct Table
{
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> header;
    std::vector<std::vector<Cell>> rows;
    Placement placement = Placement::Start;
    /** Drawn above and below the header rows. */
    std::optional<Rule> headerRule;
    /** Drawn below every row. */
    std::optional<Rule> rowRule;
    /** Lines around and between all cells; 0 for none. */
    qreal gridLine = 0;
    /** Space between a cell's border and its text. */
    qreal cellPadding = 0;
    /** The least space between two columns. */
    qreal columnGap = 0;
};

/** A paragraph across the content width. */
struct Paragraph
{
    std::vector<Span> spans;
    Qt::Alignment align = Qt::AlignLeft;
};

struct Space
{
    qreal height = 0;
};

/**
 * A square matrix code (a QR code) `width` points wide, placed across the
 * content width by `align`. Drawn with every module a whole number of device
 * pixels (dots), so a raster of it scans as well as the PDF.
 */
struct MatrixCode
{
    /** Modules per side. */
    int size = 0;
    /** `size` × `size` modules, row by row, true for a dark one. */
    std::vector<bool> modules;
    qreal width = 0;
    Qt::Alignment align = Qt::AlignHCenter;
};

using Block = std::variant<Paragraph, Space, Rule, Table, MatrixCode>;

/**
 * A whole document. With `pageHeight` 0 it is one page exactly as tall as its
 * content (a roll receipt); otherwise the content flows over pages of that size.
 */
struct Layout
{
    qreal pageWidth = 0;
    qreal pageHeight = 0;
    qreal margin = 0;
    std::vector<Block> blocks;
};

/** A one-line cell. */
[[nodiscard]] Cell cell(const QString &text, TextStyle style = {});
/** A paragraph of one span. */
[[nodiscard]] Paragraph paragraph(const QString &text, TextStyle style = {},
                                  Qt::Alignment align = Qt::AlignLeft);

} // namespace tavlo::documents
