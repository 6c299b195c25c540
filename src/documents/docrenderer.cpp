/*
 * Turns a layout description into positioned pages and draws them to a PDF or to images. A
 * composer walks the blocks once with a vertical cursor, measures text on the target device,
 * breaks pages and records texts, lines and codes; painting then only replays those records.
 * Positions are kept in points, but the text layouts inside them are in device pixels, so pages
 * must be painted at the resolution they were measured at. Both outputs follow that order: set up
 * the device, lay out on it, then paint page by page.
 */
#include "docrenderer.h"

#include "documentfonts.h"
#include "models/fieldreader.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tavlo::documents {

namespace {

// Slack in points for comparisons of summed lengths, so that floating-point residue does not force
// a page break, a line wrap or a squeeze.
constexpr qreal kEpsilon = 0.01;
/** The narrowest a wrapping column is squeezed to when a table does not fit. */
constexpr qreal kNarrowestWrappingColumn = 24;

/** Text laid out at a width; `height` in points. */
struct TextBox
{
    // Shared between the composer's cache and the placed texts. Equal texts at equal widths use
    // one object, so it must not be laid out again once placed.
    std::shared_ptr<QTextLayout> text;
    qreal height = 0;
};

/** A table row laid out at its column widths; offsets from the row's top-left in points. */
struct LaidRow
{
    struct Item
    {
        TextBox box;
        // Measured from the content's left edge, without the page margin; placeRow adds the margin
        // and the cursor.
        QPointF offset;
    };
    std::vector<Item> items;
    qreal height = 0;
};

struct ColumnGeometry
{
    // Left edges on the page, margin included. The widths beside them include the cell padding on
    // both sides.
    std::vector<qreal> x;
    std::vector<qreal> width;
};

/** A stretch of text in one Indian script, or in none of them. */
struct ScriptRun
{
    qsizetype start = 0;
    qsizetype length = 0;
    QChar::Script script = QChar::Script_Common;
};

/**
 * Splits a text where it enters or leaves an Indian script; blanks, digits and
 * marks stay in the run they are in.
 */
std::vector<ScriptRun> scriptRuns(const QString &text)
{
    std::vector<ScriptRun> runs;
    QChar::Script current = QChar::Script_Common;
    qsizetype start = 0;
    // Looks at whole code points and cuts a run only when the script state changes. "Tea चाय 5"
    // gives a run of 4 for "Tea " and a run of 5 for the rest, because the later blank and the
    // digit do not end the Devanagari run.
    for (qsizetype i = 0; i < text.size();) {
        const char32_t ucs4 = text.at(i).isHighSurrogate() && i + 1 < text.size()
                                  ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                  : text.at(i).unicode();
        const QChar::Script script = QChar::script(ucs4);
        QChar::Script next = current;
        if (!indianScriptFamily(script).isEmpty())
            next = script;
        else if (script != QChar::Script_Common && script != QChar::Script_Inherited)
            next = QChar::Script_Common;
        if (next != current) {
            // Skips the empty run that would arise when a text begins with an Indian script.
            if (i > start)
                runs.push_back(ScriptRun{start, i - start, current});
            start = i;
            current = next;
        }
        i += ucs4 > 0xffff ? 2 : 1;
    }
    // The last run is added without a check, so an empty text yields one run of length 0.
    runs.push_back(ScriptRun{start, text.size() - start, current});
    return runs;
}

qreal ruleHeight(const Rule &rule)
{
    return rule.spaceAbove + rule.thickness + rule.spaceBelow;
}

/** Lays a document out page by page, measuring text on one paint device. */
class Composer
{
public:
    // Keeps references to the layout and the device, so both must outlive the composer. The scale
    // is device pixels per point, 1 at 72 dpi and about 2.82 at 203 dpi.
    Composer(const Layout &layout, const QPaintDevice &device)
        : m_layout(layout), m_device(device), m_scale(device.logicalDpiY() / 72.0)
    {}

    std::vector<Page> run()
    {
        // The first page exists before any block is handled, because placing works on
        // `m_pages.back()`; even an empty layout therefore gives one page.
        newPage();
        for (const Block &block : m_layout.blocks) {
            std::visit(
                [this](const auto &b) {
                    using T = std::decay_t<decltype(b)>;
                    // A space only moves the cursor and does not break the page itself; the next
                    // block that needs room does that, and the space is then not repeated on the
                    // new page.
                    if constexpr (std::is_same_v<T, Paragraph>)
                        addParagraph(b);
                    else if constexpr (std::is_same_v<T, Space>)
                        m_y += b.height;
                    else if constexpr (std::is_same_v<T, Rule>)
                        addRule(b);
                    else if constexpr (std::is_same_v<T, MatrixCode>)
                        addCode(b);
                    else
                        addTable(b);
                },
                block);
        }
        // The height of a roll page is known only after the last block. It is kept to at least one
        // point so the page size stays positive.
        if (m_layout.pageHeight <= 0)
            m_pages.back().height = std::max(m_y + m_layout.margin, 1.0);
        // The pages are moved out, so a composer serves for one run.
        return std::move(m_pages);
    }

private:
    [[nodiscard]] qreal contentWidth() const
    {
        return std::max(m_layout.pageWidth - 2 * m_layout.margin, 1.0);
    }

    void newPage()
    {
        Page page;
        page.width = m_layout.pageWidth;
        page.height = m_layout.pageHeight;
        m_pages.push_back(std::move(page));
        m_y = m_layout.margin;
    }

    /** Starts a new page when `height` does not fit below the cursor; true when it did. */
    bool makeRoom(qreal height)
    {
        // A roll grows with its content and never breaks.
        if (m_layout.pageHeight <= 0)
            return false;
        const qreal bottom = m_layout.pageHeight - m_layout.margin;
        // The second test keeps an item taller than the page from producing an empty page before
        // it: at the top margin it is placed as it is. With height 842, margin 36 and the cursor
        // at 790, a 20 point item would end at 810, past 806, and moves to a new page.
        if (m_y + height <= bottom + kEpsilon || m_y <= m_layout.margin + kEpsilon)
            return false;
        newPage();
        return true;
    }

    const QFont &font(const TextStyle &style, QChar::Script script = QChar::Script_Common)
    {
        // Colour is not part of the key because it is set on the text format, not on the font. The
        // returned reference points into the hash, and a later insertion may move the entry, so
        // use it before asking for another font.
        const QString key = QString::number(style.size) + (style.bold ? u'b' : u'r') +
                            QString::number(static_cast<int>(script));
        auto it = m_fonts.find(key);
        if (it == m_fonts.end())
            it = m_fonts.insert(key, documentFont(style, script));
        return *it;
    }

    std::shared_ptr<QTextLayout> makeLayout(const std::vector<Span> &spans,
                                            const QTextOption &option)
    {
        QString text;
        QList<QTextLayout::FormatRange> formats;
        for (const Span &span : spans) {
            for (const ScriptRun &run : scriptRuns(span.text)) {
                QTextLayout::FormatRange range;
                // `run.start` counts within its span, so the length of the text gathered so far is
                // added.
                range.start = static_cast<int>(text.size() + run.start);
                range.length = static_cast<int>(run.length);
                range.format.setFont(font(span.style, run.script));
                range.format.setForeground(span.style.color);
                formats.append(range);
            }
            text += span.text;
        }
        // One character replaces one character, which keeps the format ranges above valid. The
        // separator makes QTextLayout start a new line.
        text.replace(u'\n', QChar::LineSeparator);
        const QFont &base = spans.empty() ? font(TextStyle{}) : font(spans.front().style);
        auto layout = std::make_shared<QTextLayout>(text, base, &m_device);
        layout->setFormats(formats);
        layout->setTextOption(option);
        // Without the cache, QTextLayout discards most of its shaping results at endLayout and
        // would have to redo them when drawing.
        layout->setCacheEnabled(true);
        return layout;
    }

    static QString spansKey(const std::vector<Span> &spans)
    {
        QString key;
        for (const Span &span : spans) {
            key += span.text;
            // The control characters fence off text from style and span from span, so "ab"
            // followed by "c" does not share a key with "a" followed by "bc".
            key += QChar(0x1f) + QString::number(span.style.size) +
                   (span.style.bold ? u'b' : u'r') + QString::number(span.style.color.rgba()) +
                   QChar(0x1e);
        }
        return key;
    }

    /** The widest line of the text when nothing wraps. */
    qreal naturalWidth(const std::vector<Span> &spans)
    {
        const QString key = spansKey(spans);
        if (auto it = m_natural.constFind(key); it != m_natural.cend())
            return *it;
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setUseDesignMetrics(true);
        // The width is in pixels and large enough to act as no limit; explicit line breaks still
        // separate lines.
        const qreal width = widestLine(*makeLayout(spans, option), 1e7);
        m_natural.insert(key, width);
        return width;
    }

    /** The widest piece of the text that cannot be broken (a word, a number). */
    qreal widestWord(const std::vector<Span> &spans)
    {
        const QString key = spansKey(spans);
        if (auto it = m_words.constFind(key); it != m_words.cend())
            return *it;
        QTextOption option;
        // Plain word wrap lets a long word overflow its line instead of splitting it, so the
        // measured width covers the whole word. The final layout in textBox may split it.
        option.setWrapMode(QTextOption::WordWrap);
        option.setUseDesignMetrics(true);
        // A zero line width puts each word on its own line.
        const qreal width = widestLine(*makeLayout(spans, option), 0);
        m_words.insert(key, width);
        return width;
    }

    // Lays the given text out afresh, so it is meant for throwaway layouts and not for ones
    // already placed. Widths are measured in pixels and returned in points.
    qreal widestLine(QTextLayout &layout, qreal lineWidthPx) const
    {
        qreal widest = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidthPx);
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        return widest / m_scale;
    }

    /** The text laid out in lines of `width` points. */
    TextBox textBox(const std::vector<Span> &spans, qreal width, Qt::Alignment align)
    {
        const QString key = spansKey(spans) + QString::number(width) + u'|' +
                            QString::number(static_cast<int>(align));
        if (auto it = m_boxes.constFind(key); it != m_boxes.cend())
            return *it;
        QTextOption option(align);
        // A word wider than its column is broken inside the word instead of running into the next
        // column.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        TextBox box;
        box.text = makeLayout(spans, option);
        qreal y = 0;
        box.text->beginLayout();
        for (QTextLine line = box.text->createLine(); line.isValid();
             line = box.text->createLine()) {
            // The slack lets a text fit on one line in a column that was sized to exactly its
            // natural width.
            line.setLineWidth((width + kEpsilon) * m_scale);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        box.text->endLayout();
        box.height = y / m_scale;
        m_boxes.insert(key, box);
        return box;
    }

    void place(const TextBox &box, QPointF origin)
    {
        m_pages.back().texts.push_back(PlacedText{box.text, origin});
    }

    void line(QLineF line, qreal thickness, const QColor &color)
    {
        m_pages.back().lines.push_back(PlacedLine{line, thickness, color});
    }

    void addParagraph(const Paragraph &paragraph)
    {
        const TextBox box = textBox(paragraph.spans, contentWidth(), paragraph.align);
        // A paragraph stays in one piece: it moves to the next page as a whole instead of being
        // split between lines.
        makeRoom(box.height);
        place(box, QPointF(m_layout.margin, m_y));
        m_y += box.height;
    }

    void addRule(const Rule &rule)
    {
        makeRoom(ruleHeight(rule));
        placeRule(rule);
    }

    void placeRule(const Rule &rule)
    {
        // A pen draws centred on its line, hence the half thickness. With the cursor at 100, 4
        // above and a thickness of 1, the line lies at 104.5 and covers 104 to 105.
        const qreal y = m_y + rule.spaceAbove + rule.thickness / 2;
        line(QLineF(m_layout.margin, y, m_layout.pageWidth - m_layout.margin, y), rule.thickness,
             rule.color);
        // Does not ask for room itself. addRule and addTable reserve the height beforehand, so a
        // rule is not parted from the header or row it belongs to.
        m_y += ruleHeight(rule);
    }

    void addCode(const MatrixCode &code)
    {
        // A code whose module count does not match its size is left out without taking up space.
        // paintCode relies on this, as it indexes the modules without checking bounds.
        if (code.size <= 0 || code.width <= 0 ||
            code.modules.size() != size_t(code.size) * size_t(code.size))
            return;
        const qreal width = std::min(code.width, contentWidth());
        makeRoom(width);
        qreal x = m_layout.margin;
        if (code.align & Qt::AlignHCenter)
            x += (contentWidth() - width) / 2;
        else if (code.align & Qt::AlignRight)
            x += contentWidth() - width;
        // The code is copied, so the finished pages do not depend on the layout staying alive.
        m_pages.back().codes.push_back(
            PlacedCode{std::make_shared<const MatrixCode>(code), QRectF(x, m_y, width, width)});
        m_y += width;
    }

    ColumnGeometry columnGeometry(const Table &table)
    {
        // Works in four steps: a wished width for the columns, leftover width to the `fill`
        // columns, narrowing when the sum is too large, and positions by placement. The gaps are
        // set aside first, so the widths compete only for what remains.
        const size_t n = table.columns.size();
        const qreal gaps = table.columnGap * static_cast<qreal>(n > 0 ? n - 1 : 0);
        const qreal available = std::max(contentWidth() - gaps, 1.0);
        const qreal padding = 2 * table.cellPadding;
        ColumnGeometry geometry;
        geometry.width.assign(n, 0);
        // The width down to which a column can give way in the first narrowing step.
        std::vector<qreal> floors(n, 0);

        for (size_t i = 0; i < n; ++i) {
            const Column &column = table.columns[i];
            // Measuring text is the costly part, so a column is measured only for what its width
            // rule uses. Rows with fewer cells than columns are allowed.
            const bool needsWords = column.fill || column.width > 0 || column.maxWidth > 0;
            const bool needsNatural = !column.fill && column.width <= 0;
            qreal natural = 0;
            qreal word = 0;
            for (const auto *rows : {&table.header, &table.rows}) {
                for (const auto &row : *rows) {
                    if (i >= row.size())
                        continue;
                    for (const TextLine &textLine : row[i].lines) {
                        if (needsNatural)
                            natural = std::max(natural, naturalWidth(textLine.spans));
                        if (needsWords)
                            word = std::max(word, widestWord(textLine.spans));
                    }
                }
            }
            // For a column with `maxWidth` 120 and a natural width of 200, a widest word of 90
            // gives 120 and a widest word of 140 gives 140. A natural width of 80 stays 80.
            qreal width = 0;
            if (column.fill)
                width = word;
            else if (column.width > 0)
                width = std::max(column.width, word);
            else if (column.maxWidth > 0)
                width = std::min(natural, std::max(column.maxWidth, word));
            else
                width = natural;
            geometry.width[i] = width + padding;
            // A column that may not wrap gets its full width as its floor and so gives nothing in
            // the first step. The outer minimum keeps a floor from exceeding the current width.
            floors[i] = (column.wrap || column.fill)
                            ? std::min(geometry.width[i],
                                       std::max(column.width, kNarrowestWrappingColumn) + padding)
                            : geometry.width[i];
        }

        auto total = [&geometry] {
            return std::accumulate(geometry.width.begin(), geometry.width.end(), 0.0);
        };
        const auto fills = std::count_if(table.columns.begin(), table.columns.end(),
                                         [](const Column &c) { return c.fill; });
        if (fills > 0 && total() < available) {
            const qreal extra = (available - total()) / static_cast<qreal>(fills);
            for (size_t i = 0; i < n; ++i) {
                if (table.columns[i].fill)
                    geometry.width[i] += extra;
            }
        }
        if (total() > available + kEpsilon) {
            // Wrapping columns give way first; then everything narrows alike.
            qreal give = 0;
            // With 200 available, a wrapping column of 150 (floor 24) and a fixed one of 80 exceed
            // it by 30. Only the first can give, up to 126, so it shrinks to 120. With 90
            // available the first step ends at 24 + 80 = 104, and both are then scaled by 90/104.
            for (size_t i = 0; i < n; ++i)
                give += geometry.width[i] - floors[i];
            const qreal excess = total() - available;
            if (give > 0) {
                const qreal share = std::min(1.0, excess / give);
                for (size_t i = 0; i < n; ++i)
                    geometry.width[i] -= (geometry.width[i] - floors[i]) * share;
            }
            if (const qreal t = total(); t > available + kEpsilon) {
                for (qreal &w : geometry.width)
                    w *= available / t;
            }
        }

        const qreal leftover = std::max(0.0, available - total());
        qreal x = m_layout.margin;
        qreal gap = 0;
        switch (table.placement) {
        case Placement::Start:
            break;
        case Placement::Center:
            x += leftover / 2;
            break;
        case Placement::End:
            x += leftover;
            break;
        case Placement::SpaceBetween:
            // The extra gap comes on top of `columnGap`: 60 points left over between three columns
            // add 30 to either gap. A single column stays at the start.
            if (n > 1)
                gap = leftover / static_cast<qreal>(n - 1);
            break;
        }
        for (size_t i = 0; i < n; ++i) {
            geometry.x.push_back(x);
            x += geometry.width[i] + gap + table.columnGap;
        }
        return geometry;
    }

    /** A row of cells, top-aligned, the first lines of all cells on one baseline. */
    LaidRow layOutRow(const Table &table, const std::vector<Cell> &cells,
                      const ColumnGeometry &geometry)
    {
        // The paragraphs of one cell: where they begin in `row.items`, the baseline of the first
        // text line, and the height used so far. Cells are stacked separately first and aligned
        // afterwards.
        struct Stack
        {
            size_t first = 0;
            qreal baseline = 0;
            qreal height = 0;
        };
        LaidRow row;
        std::vector<Stack> stacks;
        qreal baseline = 0;
        const qreal padding = table.cellPadding;
        for (size_t i = 0; i < table.columns.size() && i < cells.size(); ++i) {
            const qreal inner = std::max(geometry.width[i] - 2 * padding, 1.0);
            // A baseline of -1 marks a cell that has no text line yet; such a cell is not shifted
            // later.
            Stack stack{row.items.size(), -1, padding};
            for (const TextLine &textLine : cells[i].lines) {
                stack.height += textLine.spaceBefore;
                const TextBox box = textBox(textLine.spans, inner, table.columns[i].align);
                if (stack.baseline < 0 && box.text->lineCount() > 0)
                    stack.baseline = stack.height + box.text->lineAt(0).ascent() / m_scale;
                row.items.push_back(LaidRow::Item{
                    box, QPointF(geometry.x[i] - m_layout.margin + padding, stack.height)});
                stack.height += box.height;
            }
            // The lowest first baseline wins, and the other cells move down to it. With padding 2
            // and ascents of 7 and 11, the baselines are 9 and 13, so the first cell is shifted by
            // 4.
            baseline = std::max(baseline, stack.baseline);
            stacks.push_back(stack);
        }
        row.height = 2 * padding;
        for (size_t s = 0; s < stacks.size(); ++s) {
            const size_t end = s + 1 < stacks.size() ? stacks[s + 1].first : row.items.size();
            const qreal shift = stacks[s].baseline < 0 ? 0 : baseline - stacks[s].baseline;
            for (size_t k = stacks[s].first; k < end; ++k)
                row.items[k].offset.ry() += shift;
            // The shift counts towards the height, because a small text moved down to a larger
            // one's baseline can reach below it. `stacks[s].height` already holds the top padding,
            // so only the bottom one is added.
            row.height = std::max(row.height, stacks[s].height + shift + padding);
        }
        return row;
    }

    void placeRow(const Table &table, const LaidRow &row, const ColumnGeometry &geometry,
                  bool lineAbove)
    {
        for (const LaidRow::Item &item : row.items)
            place(item.box, QPointF(m_layout.margin, m_y) + item.offset);
        if (table.gridLine > 0 && !geometry.x.empty()) {
            const qreal left = geometry.x.front();
            const qreal right = geometry.x.back() + geometry.width.back();
            const qreal bottom = m_y + row.height;
            // Rows below another one share its bottom line; drawing it again would double the
            // stroke.
            if (lineAbove)
                line(QLineF(left, m_y, right, m_y), table.gridLine, Qt::black);
            line(QLineF(left, bottom, right, bottom), table.gridLine, Qt::black);
            // Draws the left edge of the columns; the right edge of the last one follows
            // separately.
            for (qreal x : geometry.x)
                line(QLineF(x, m_y, x, bottom), table.gridLine, Qt::black);
            line(QLineF(right, m_y, right, bottom), table.gridLine, Qt::black);
        }
        m_y += row.height;
    }

    void addTable(const Table &table)
    {
        if (table.columns.empty())
            return;
        // Computed once from header and body together, so the columns keep their positions on
        // later pages.
        const ColumnGeometry geometry = columnGeometry(table);
        std::vector<LaidRow> header;
        qreal headerHeight = 0;
        for (const auto &cells : table.header) {
            header.push_back(layOutRow(table, cells, geometry));
            headerHeight += header.back().height;
        }
        // Counted twice, for the rule above the header rows and the one below them.
        if (!header.empty() && table.headerRule)
            headerHeight += 2 * ruleHeight(*table.headerRule);
        const qreal rowRule = table.rowRule ? ruleHeight(*table.rowRule) : 0;

        // Reuses the header rows already laid out, so a repeated header places the same text
        // objects on several pages.
        auto placeHeader = [&] {
            if (header.empty())
                return;
            if (table.headerRule)
                placeRule(*table.headerRule);
            bool first = true;
            for (const LaidRow &row : header) {
                placeRow(table, row, geometry, first);
                first = false;
            }
            if (table.headerRule)
                placeRule(*table.headerRule);
        };

        std::vector<LaidRow> rows;
        rows.reserve(table.rows.size());
        for (const auto &cells : table.rows)
            rows.push_back(layOutRow(table, cells, geometry));

        // The header stays with the first row.
        makeRoom(headerHeight + (rows.empty() ? 0 : rows.front().height + rowRule));
        placeHeader();
        // A header's bottom grid line also serves as the top line of the first row; without a
        // header the row has to draw its own.
        bool lineAbove = header.empty();
        for (const LaidRow &row : rows) {
            // The row rule is part of the room asked for, so it cannot end up alone past the
            // bottom margin.
            if (makeRoom(row.height + rowRule)) {
                placeHeader();
                lineAbove = header.empty();
            }
            placeRow(table, row, geometry, lineAbove);
            lineAbove = false;
            if (table.rowRule)
                placeRule(*table.rowRule);
        }
    }

    const Layout &m_layout;
    const QPaintDevice &m_device;
    const qreal m_scale;
    std::vector<Page> m_pages;
    // The cursor: the distance in points from the top of the current page to where the next block
    // starts.
    qreal m_y = 0;
    QHash<QString, QFont> m_fonts;
    // These caches hold measurements made on this composer's device, so they cannot be shared with
    // another resolution. They pay off in tables, where the same texts are measured for the column
    // widths and again for the rows.
    QHash<QString, qreal> m_natural;
    QHash<QString, qreal> m_words;
    QHash<QString, TextBox> m_boxes;
};

/**
 * Draws the modules as whole device pixels, centred in their area: the code
 * comes out a little smaller than its area rather than with blurred or uneven
 * modules. Dark runs of a row are one rectangle each.
 */
void paintCode(QPainter &painter, const PlacedCode &placed, qreal scale)
{
    const MatrixCode &code = *placed.code;
    const QRectF area(placed.area.topLeft() * scale, placed.area.size() * scale);
    // Rounded down so the code fits its area: 203 pixels for 33 modules gives 6 pixels per module
    // and a side of 198, centred in the rest. The minimum of one pixel keeps the modules visible
    // even if the code then outgrows its area.
    const int module = std::max(1, static_cast<int>(std::floor(area.width() / code.size)));
    const int side = module * code.size;
    const QPoint origin(qRound(area.left() + (area.width() - side) / 2),
                        qRound(area.top() + (area.height() - side) / 2));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int y = 0; y < code.size; ++y) {
        const size_t row = size_t(y) * size_t(code.size);
        // No increment in the loop header: a light module advances by one, and a dark run advances
        // to its end in the inner loop.
        for (int x = 0; x < code.size;) {
            if (!code.modules[row + size_t(x)]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < code.size && code.modules[row + size_t(x)])
                ++x;
            painter.fillRect(QRect(origin.x() + start * module, origin.y() + y * module,
                                   (x - start) * module, module),
                             Qt::black);
        }
    }
    painter.restore();
}

} // namespace

Cell cell(const QString &text, TextStyle style)
{
    return Cell{{TextLine{{Span{text, style}}, 0}}};
}

Paragraph paragraph(const QString &text, TextStyle style, Qt::Alignment align)
{
    return Paragraph{{Span{text, style}}, align};
}

std::vector<Page> layOut(const Layout &layout, const QPaintDevice &device)
{
    return Composer(layout, device).run();
}

void paint(QPainter &painter, const Page &page)
{
    // Must equal the scale used by the composer, since it moves the texts but does not resize
    // their glyphs.
    const qreal scale = painter.device()->logicalDpiY() / 72.0;
    painter.save();
    for (const PlacedLine &placed : page.lines) {
        QPen pen(placed.color, placed.thickness * scale);
        // Flat ends stop exactly at the given coordinates; QPen's default square cap would
        // lengthen a line by half its thickness at both ends.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(QLineF(placed.line.p1() * scale, placed.line.p2() * scale));
    }
    painter.setPen(Qt::black);
    for (const PlacedText &placed : page.texts)
        placed.text->draw(&painter, placed.origin * scale);
    for (const PlacedCode &placed : page.codes)
        paintCode(painter, placed, scale);
    painter.restore();
}

bool writePdf(const Layout &layout, QIODevice &out, QString *error)
{
    QPdfWriter writer(&out);
    writer.setCreator(QStringLiteral("TavloPOS"));
    // The layout brings its own margin, so the writer must not add a second one.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Measured on the writer itself, so line breaks match the device that is painted on.
    const std::vector<Page> pages = layOut(layout, writer);
    // Declared after the writer, so on an early return the painter is destroyed first, while its
    // device still exists.
    QPainter painter;
    for (size_t i = 0; i < pages.size(); ++i) {
        // A page size takes effect with the page started next, so it is set before begin() for the
        // first page and before newPage() for later ones. ExactMatch keeps a receipt's odd size
        // from being snapped to a standard format.
        const QPageSize size(QSizeF(pages[i].width, pages[i].height), QPageSize::Point, QString(),
                             QPageSize::ExactMatch);
        if (!writer.setPageSize(size))
            return setError(error, QStringLiteral("the page size was refused"));
        if (i == 0) {
            if (!painter.begin(&writer))
                return setError(error, QStringLiteral("the PDF could not be started"));
        } else if (!writer.newPage()) {
            return setError(error, QStringLiteral("a new page could not be started"));
        }
        paint(painter, pages[i]);
    }
    if (!painter.end())
        return setError(error, QStringLiteral("the PDF could not be finished"));
    return true;
}

bool writePdfFile(const Layout &layout, const QString &path, QString *error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return setError(error, QStringLiteral("the folder of %1 could not be made").arg(path));
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // export leaves an existing document at `path` unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    if (!writePdf(layout, file, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    return true;
}

std::vector<QImage> renderImages(const Layout &layout, qreal dotsPerInch)
{
    const int dotsPerMeter = qRound(dotsPerInch / 0.0254);
    // A one-pixel image that only carries the resolution, because the page sizes are not known
    // before the layout is made.
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(dotsPerMeter);
    probe.setDotsPerMeterY(dotsPerMeter);
    const std::vector<Page> pages = layOut(layout, probe);
    // Read back from the probe instead of derived from `dotsPerInch`, so it includes the same
    // rounding the composer saw.
    const qreal scale = probe.logicalDpiY() / 72.0;

    std::vector<QImage> images;
    for (const Page &page : pages) {
        // Rounded up so a partial last pixel is not cut off: 80 mm is about 226.8 points, at 203
        // dpi about 639.4 pixels, so the image is 640 wide.
        QImage image(qCeil(page.width * scale), qCeil(page.height * scale), QImage::Format_RGB32);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        // A new QImage has undefined pixels, so the background must be filled before painting.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        paint(painter, page);
        // Ended before the image is moved, because the painter must not be active on an image that
        // is handed on.
        painter.end();
        images.push_back(std::move(image));
    }
    return images;
}

} // namespace tavlo::documents
