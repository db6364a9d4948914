/*
 * Turns headings, paragraphs and tables into blocks of positioned text, rules and pictures, and
 * these into PDF pages through Pango and cairo. The add methods measure their content at once
 * against the upright page's content width and append blocks to m_blocks, with coordinates counted
 * from the block's own top left corner. toPdf takes the room per page from geometry, has the
 * blocks placed by their metrics, and draws them between the running header and footer. Layouts
 * and images are held by shared pointers, so the lines of a paragraph can share one layout.
 */
#include "flow_document.h"

#include "jpeg_size.h"
#include "report_error.h"
#include "report_fonts.h"
#include "table_columns.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <pango/pangocairo.h>

namespace reports {

namespace {

constexpr double headerGap = 0.3 * pointsPerCm; // below the header text and below its rule
constexpr double headerRuleWidth = 0.5;
constexpr double footerGap = 1.0 * pointsPerCm; // above the footer
constexpr double ruleGap = 2; // between a heading's text and its rule
constexpr double pictureGap = 10; // between a heading's text and its picture

// Pango measures in whole units, 1024 to one device unit. At the 72 dpi set in the constructor a
// device unit is a point, so 12288 becomes 12 points.
double toPoints(int pangoUnits)
{
    return pango_units_to_double(pangoUnits);
}

// Pango keeps control characters as boxes or rejects the text; a report prints any
// description the drive library gives it, so they become blanks (line breaks stay).
QByteArray printable(const QString &text)
{
    QString cleaned = text;
    for (QChar &c : cleaned) {
        // Tabs and carriage returns are below 0x20 too, so each becomes one blank and a tab stop
        // never widens a cell.
        if (c.unicode() < 0x20 && c != QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return cleaned.toUtf8();
}

// Uses the logical height, which counts the font's full line height and not just the ink, so a
// line without tall letters takes as much room as its neighbours.
double layoutHeight(PangoLayout *layout)
{
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return toPoints(logical.height);
}

void setColor(cairo_t *cr, const Rgb &color)
{
    cairo_set_source_rgb(cr, color.red, color.green, color.blue);
}

// cairo centres a stroke on its path, so half the width falls on either side; callers that stack a
// rule under text add half its width to y.
void drawRule(cairo_t *cr, const FlowDocument::Rule &rule)
{
    setColor(cr, rule.color);
    cairo_set_line_width(cr, rule.width);
    cairo_move_to(cr, rule.x0, rule.y0);
    cairo_line_to(cr, rule.x1, rule.y1);
    cairo_stroke(cr);
}

// Expects the origin to be at the block's corner already. A TextBox is placed by its top left
// corner, a TextLine by its baseline, because the two Pango calls read the current point that way.
void drawPrimitive(cairo_t *cr, const FlowDocument::Primitive &primitive)
{
    if (const auto *box = std::get_if<FlowDocument::TextBox>(&primitive)) {
        setColor(cr, box->color);
        cairo_move_to(cr, box->x, box->y);
        pango_cairo_show_layout(cr, box->layout.get());
    } else if (const auto *line = std::get_if<FlowDocument::TextLine>(&primitive)) {
        setColor(cr, line->color);
        cairo_move_to(cr, line->x, line->baseline);
        pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(line->layout.get(), line->line));
    } else if (const auto *rule = std::get_if<FlowDocument::Rule>(&primitive)) {
        drawRule(cr, *rule);
    } else if (const auto *picture = std::get_if<FlowDocument::Picture>(&primitive)) {
        const double imageWidth = cairo_image_surface_get_width(picture->image.get());
        const double imageHeight = cairo_image_surface_get_height(picture->image.get());
        // The scale maps pixels to points, for example 0.1 for 500 pixels drawn 50 points wide.
        // Saving and restoring keeps it from shrinking whatever is drawn next.
        cairo_save(cr);
        cairo_translate(cr, picture->x, picture->y);
        cairo_scale(cr, picture->width / imageWidth, picture->height / imageHeight);
        cairo_set_source_surface(cr, picture->image.get(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
}

// cairo calls this repeatedly as output is produced, so it appends. The closure is the QByteArray
// in toPdf, which has to outlive the surface's last write.
cairo_status_t appendToByteArray(void *closure, const unsigned char *data, unsigned int length)
{
    static_cast<QByteArray *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

std::shared_ptr<cairo_surface_t> jpegPicture(const QByteArray &jpeg)
{
    const std::optional<JpegSize> size = jpegSize(jpeg);
    if (!size)
        throw ReportError("The picture is not a JPEG image");
    std::shared_ptr<cairo_surface_t> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, size->width, size->height), cairo_surface_destroy);
    // cairo reports failure through an error surface instead of a null pointer, so the status has
    // to be asked.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw ReportError("The picture is too large");
    // The PDF takes the JPEG bytes themselves; the pixels are never read.
    auto *bytes = static_cast<unsigned char *>(std::malloc(jpeg.size()));
    if (!bytes)
        throw ReportError("Out of memory for the picture");
    // The surface may live longer than the caller's QByteArray, so it gets its own copy of the
    // data.
    std::memcpy(bytes, jpeg.constData(), jpeg.size());
    // On success the surface owns the copy and releases it with std::free when destroyed. On
    // failure cairo does not take it, so it is freed here.
    if (cairo_surface_set_mime_data(surface.get(), CAIRO_MIME_TYPE_JPEG, bytes, jpeg.size(), std::free, bytes)
        != CAIRO_STATUS_SUCCESS) {
        std::free(bytes);
        throw ReportError("Out of memory for the picture");
    }
    return surface;
}

// Room on a page, in points of the upright page. The first page carries no running header, so its
// body is taller than the later ones by headerHeight. `header` stays null when there is no header
// text, and toPdf tests for that.
struct FlowDocument::Geometry {
    std::shared_ptr<PangoLayout> header;
    double headerHeight = 0; // text, gap, rule, gap
    double footerTextHeight = 0;
    double firstBodyHeight = 0;
    double laterBodyHeight = 0;
};

FlowDocument::FlowDocument(const PageFormat &format, PageDecoration decoration)
    : m_sheet(format)
    , m_upright(format.upright())
    , m_decoration(std::move(decoration))
    , m_context(pango_font_map_create_context(reportFontMap()))
{
    // Unhinted metrics at 72 dpi: one layout unit is one point, and text measures the same
    // when it is drawn turned on a landscape page.
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(m_context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(m_context, 72);
    // Fractional glyph positions are kept; rounding them to whole units would mean whole points at
    // this resolution, enough to show in the letter spacing.
    pango_context_set_round_glyph_positions(m_context, FALSE);
}

FlowDocument::~FlowDocument()
{
    m_blocks.clear();
    g_object_unref(m_context);
}

// Never below one point, even when the margins use up the page. A negative result would matter:
// makeLayout reads a negative width as a request not to wrap.
double FlowDocument::contentWidth() const
{
    return std::max(1.0, m_upright.width - m_upright.marginLeft - m_upright.marginRight);
}

// Pango copies both the text and the font description, so the UTF-8 bytes and `font` need not
// outlive this call.
std::shared_ptr<PangoLayout> FlowDocument::makeLayout(
    const QString &text, const TextStyle &style, double width, Align align) const
{
    std::shared_ptr<PangoLayout> layout(pango_layout_new(m_context), g_object_unref);
    const QByteArray utf8 = printable(text);
    pango_layout_set_text(layout.get(), utf8.constData(), static_cast<int>(utf8.size()));
    PangoFontDescription *font = pango_font_description_new();
    pango_font_description_set_family(font, style.family.toUtf8().constData());
    pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is in device units times PANGO_SCALE, so size 12 is 12 points here whatever
    // resolution the context has.
    pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);
    // A negative width lays the text out unwrapped, as wide as it is.
    pango_layout_set_width(layout.get(), width < 0 ? -1 : pango_units_from_double(std::max(1.0, width)));
    // A word is broken inside only when it does not fit on a line by itself, so a long serial text
    // still stays within its column.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    switch (align) {
    case Align::Left:
        pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
        break;
    case Align::Center:
        pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
        break;
    case Align::Right:
        pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT);
        break;
    case Align::Justify:
        pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
        // Pango does not stretch the last line of a paragraph; the left alignment set above
        // decides where that one goes.
        pango_layout_set_justify(layout.get(), TRUE);
        break;
    }
    return layout;
}

// Lays the text at the left and the picture in a square box at the right edge. With a width of
// 481, a box of 50 and the gap of 10, the text wraps at 421. The row is as high as the taller of
// the two, and both are centred in it.
void FlowDocument::addHeading(const HeadingSpec &heading)
{
    const double width = contentWidth();
    const double box = heading.picture ? heading.pictureBox : 0;
    const double textWidth = heading.picture ? std::max(1.0, width - box - pictureGap) : width;
    auto layout = makeLayout(heading.text, heading.style, textWidth, heading.align);
    const double textHeight = layoutHeight(layout.get());
    const double rowHeight = std::max(textHeight, box);

    Block block;
    block.primitives.push_back(TextBox { layout, 0, (rowHeight - textHeight) / 2, heading.style.color });
    if (heading.picture) {
        const double imageWidth = cairo_image_surface_get_width(heading.picture.get());
        const double imageHeight = cairo_image_surface_get_height(heading.picture.get());
        // The smaller ratio fits the whole image without distortion: 400 by 200 pixels in a box of
        // 50 gives 0.125, so 50 by 25 points, placed 12.5 points down in a row 50 high.
        const double scale = std::min(box / imageWidth, box / imageHeight);
        const double fittedWidth = imageWidth * scale;
        const double fittedHeight = imageHeight * scale;
        block.primitives.push_back(Picture { heading.picture, width - box + (box - fittedWidth) / 2,
            (rowHeight - fittedHeight) / 2, fittedWidth, fittedHeight });
    }
    double height = rowHeight;
    if (heading.ruleWidth > 0) {
        // With a row of 50 and a rule 1 wide, y is 52.5, so the stroke covers 52 to 53 and the
        // block's height comes to 53.
        const double y = rowHeight + ruleGap + heading.ruleWidth / 2;
        block.primitives.push_back(Rule { 0, y, width, y, heading.ruleWidth, black });
        height += ruleGap + heading.ruleWidth;
    }
    block.metrics = { height, heading.spaceBefore, heading.spaceAfter, true };
    if (heading.outlineLevel)
        block.outline = OutlineEntry { *heading.outlineLevel, heading.text };
    m_blocks.push_back(std::move(block));
}

void FlowDocument::addParagraph(
    const QString &text, const TextStyle &style, Align align, double spaceAfter, bool keepWithNext)
{
    // Each line is its own piece, so a long paragraph continues on the next page.
    auto layout = makeLayout(text, style, contentWidth(), align);
    // Even an empty text has one line in Pango, so the loop adds at least one block and
    // m_blocks.back() below is valid.
    PangoLayoutIter *iter = pango_layout_get_iter(layout.get());
    int line = 0;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        const int baseline = pango_layout_iter_get_baseline(iter);
        Block block;
        block.metrics.height = toPoints(logical.height);
        // Set on each line, so a kept paragraph of several lines is tied together as well as to
        // the block after it.
        block.metrics.keepWithNext = keepWithNext;
        // Both values from Pango count from the top of the whole layout. Their difference is the
        // baseline within this line: a line starting at 14 with its baseline at 25 gives 11.
        // logical.x carries the centring or right alignment.
        block.primitives.push_back(
            TextLine { layout, line, toPoints(logical.x), toPoints(baseline - logical.y), style.color });
        m_blocks.push_back(std::move(block));
        ++line;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    // The space belongs after the whole paragraph, so it goes on the last line's block alone.
    m_blocks.back().metrics.spaceAfter = spaceAfter;
}

// Returns the x positions of the column borders, one more than there are columns. It measures two
// needs per column, the width without wrapping and the width of the longest word, and leaves the
// sharing of the content width to columnWidths.
std::vector<double> FlowDocument::tableColumnEdges(const TableSpec &table) const
{
    std::vector<ColumnNeed> needs;
    // Both needs start at the padding on the two sides, so a column whose cells are all blank
    // still asks for 10 points at a padding of 5.
    for (qsizetype c = 0; c < table.columnWeights.size(); ++c)
        needs.push_back({ 2 * table.padding, 2 * table.padding, table.columnWeights[c] });
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const TextStyle &style = r == 0 ? table.headerStyle : table.cellStyle;
        for (qsizetype c = 0; c < table.rows[r].size() && c < qsizetype(needs.size()); ++c) {
            if (table.rows[r][c].trimmed().isEmpty())
                continue;
            auto layout = makeLayout(table.rows[r][c], style, -1, Align::Left);
            PangoRectangle logical;
            pango_layout_get_extents(layout.get(), nullptr, &logical);
            // For a text 60 points wide whose longest word takes 35, a padding of 5 gives a
            // natural width of 70 and a narrowest width of 45.
            needs[c].natural = std::max(needs[c].natural, toPoints(logical.width) + 2 * table.padding);
            // Laid out as narrow as can be without breaking inside a word, each line is one word.
            pango_layout_set_width(layout.get(), 1);
            pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
            for (GSList *line = pango_layout_get_lines_readonly(layout.get()); line; line = line->next) {
                pango_layout_line_get_extents(static_cast<PangoLayoutLine *>(line->data), nullptr, &logical);
                needs[c].narrowest = std::max(needs[c].narrowest, toPoints(logical.width) + 2 * table.padding);
            }
        }
    }
    // A running sum: widths of 40 and 60 give the edges 0, 40 and 100.
    std::vector<double> edges { 0 };
    for (double columnWidth : columnWidths(needs, contentWidth()))
        edges.push_back(edges.back() + columnWidth);
    return edges;
}

// Makes one block per row, so a page break can fall between rows but not inside one. A table
// without rows adds nothing.
void FlowDocument::addTable(const TableSpec &table)
{
    const double width = contentWidth();
    const std::vector<double> edges = tableColumnEdges(table);
    // Taken before the first push, so it is the index of the block the header row is about to
    // become; body rows carry it in their metrics.
    const std::size_t headerRow = m_blocks.size();

    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const bool header = r == 0;
        const TextStyle &style = header ? table.headerStyle : table.cellStyle;
        Block block;
        std::vector<std::pair<std::shared_ptr<PangoLayout>, double>> cells;
        double rowHeight = 0;
        // Runs over the columns, not the row's own cells: a short row is filled up with empty
        // cells. Heights are gathered first because the placing below needs the height of the
        // tallest cell.
        for (std::size_t c = 0; c + 1 < edges.size(); ++c) {
            const QString text = c < static_cast<std::size_t>(table.rows[r].size()) ? table.rows[r][c] : QString();
            const double cellWidth = edges[c + 1] - edges[c] - 2 * table.padding;
            auto layout = makeLayout(text, style, cellWidth, header ? Align::Center : Align::Left);
            const double height = layoutHeight(layout.get());
            rowHeight = std::max(rowHeight, height);
            cells.emplace_back(std::move(layout), height);
        }
        rowHeight += 2 * table.padding;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const auto &[layout, height] = cells[c];
            // Header cells are centred, body cells rest on the bottom padding. In a row 34 high
            // with a padding of 5, a cell of 12 starts at 11 in the header and at 17 in the body.
            const double y = header ? (rowHeight - height) / 2 : rowHeight - table.padding - height;
            block.primitives.push_back(TextBox { layout, edges[c] + table.padding, y, style.color });
        }
        // Every row draws its whole frame, so a row that opens a page is closed above.
        block.primitives.push_back(Rule { 0, 0, width, 0, table.borderWidth, black });
        block.primitives.push_back(Rule { 0, rowHeight, width, rowHeight, table.borderWidth, black });
        for (double x : edges)
            block.primitives.push_back(Rule { x, 0, x, rowHeight, table.borderWidth, black });
        block.metrics.height = rowHeight;
        // A header with no rows under it is not tied to the next block, which would be something
        // other than this table.
        block.metrics.keepWithNext = header && table.rows.size() > 1;
        if (!header)
            block.metrics.headerRow = headerRow;
        m_blocks.push_back(std::move(block));
    }
}

FlowDocument::Geometry FlowDocument::geometry() const
{
    Geometry g;
    const double width = contentWidth();
    if (!m_decoration.headerText.isEmpty()) {
        g.header = makeLayout(m_decoration.headerText, m_decoration.style, width, Align::Right);
        g.headerHeight = layoutHeight(g.header.get()) + headerGap + headerRuleWidth + headerGap;
    }
    if (m_decoration.footerText) {
        // Every footer has the same lines; only the numbers change.
        auto footer = makeLayout(m_decoration.footerText(1, 1), m_decoration.style, width, Align::Right);
        g.footerTextHeight = layoutHeight(footer.get());
    }
    g.firstBodyHeight = m_upright.height - m_upright.marginTop - m_upright.marginBottom - g.footerTextHeight
        - (m_decoration.footerText ? footerGap : 0);
    g.laterBodyHeight = g.firstBodyHeight - g.headerHeight;
    return g;
}

// The metrics are passed in the order of m_blocks, so the block number in a placement can be used
// as an index into m_blocks by toPdf.
Pages FlowDocument::paginate() const
{
    const Geometry g = geometry();
    std::vector<BlockMetrics> metrics;
    metrics.reserve(m_blocks.size());
    for (const Block &block : m_blocks)
        metrics.push_back(block.metrics);
    return reports::paginate(metrics, g.firstBodyHeight, g.laterBodyHeight);
}

QByteArray FlowDocument::toPdf() const
{
    const Geometry g = geometry();
    const Pages pages = paginate();
    const double width = contentWidth();
    const double left = m_upright.marginLeft;
    const double top = m_upright.marginTop;

    // Receives the output through the stream callback, so it must stay in place until the surface
    // is finished.
    QByteArray pdf;
    cairo_surface_t *surface
        = cairo_pdf_surface_create_for_stream(appendToByteArray, &pdf, m_sheet.width, m_sheet.height);
    cairo_t *cr = cairo_create(surface);
    int topLevelOutline = CAIRO_PDF_OUTLINE_ROOT;
    const int pageCount = static_cast<int>(pages.size());
    for (int p = 0; p < pageCount; ++p) {
        cairo_pdf_surface_set_size(surface, m_sheet.width, m_sheet.height);
        cairo_save(cr);
        // Everything is laid out for the upright page and turned a quarter here: the upright point
        // (x, y) lands at (sheet width - y, x). On a sheet 842 wide the upright top left corner
        // becomes the sheet's top right.
        if (m_sheet.isLandscape()) {
            cairo_translate(cr, m_sheet.width, 0);
            cairo_rotate(cr, M_PI / 2);
        }
        double bodyTop = top;
        if (p > 0 && g.header) {
            setColor(cr, m_decoration.style.color);
            cairo_move_to(cr, left, top);
            pango_cairo_show_layout(cr, g.header.get());
            const double ruleY = top + layoutHeight(g.header.get()) + headerGap + headerRuleWidth / 2;
            drawRule(cr, Rule { left, ruleY, left + width, ruleY, headerRuleWidth, m_decoration.style.color });
            bodyTop += g.headerHeight;
        }
        for (const Placement &placement : pages[p]) {
            const Block &block = m_blocks[placement.block];
            cairo_save(cr);
            // Moves the origin to the block's corner, so the coordinates stored by the add methods
            // can be drawn as they are.
            cairo_translate(cr, left, bodyTop + placement.y);
            for (const Primitive &primitive : block.primitives)
                drawPrimitive(cr, primitive);
            if (block.outline) {
                // Destinations are in page space, whatever turn the drawing has.
                double x = 0;
                double y = 0;
                cairo_user_to_device(cr, &x, &y);
                // Page numbers in a link start at 1. QString::number writes a decimal point in
                // whatever locale the program runs, which the link syntax needs.
                const QByteArray link = QStringLiteral("page=%1 pos=[%2 %3]")
                                            .arg(p + 1)
                                            .arg(QString::number(x, 'f', 2), QString::number(y, 'f', 2))
                                            .toLatin1();
                const QByteArray title = block.outline->title.toUtf8();
                const bool topLevel = block.outline->level <= 1;
                // Deeper entries hang under the latest top-level one, or under the root if none
                // has come yet. All of them end up on one level below it, whether their own level
                // is 2 or 3.
                const int id = cairo_pdf_surface_add_outline(surface,
                    topLevel ? CAIRO_PDF_OUTLINE_ROOT : topLevelOutline, title.constData(), link.constData(),
                    topLevel ? CAIRO_PDF_OUTLINE_FLAG_OPEN : cairo_pdf_outline_flags_t {});
                if (topLevel)
                    topLevelOutline = id;
            }
            cairo_restore(cr);
        }
        // Drawn last so that text extraction reads header, body, footer.
        if (m_decoration.footerText) {
            // Laid out anew for each page because the numbers change. It is anchored to the bottom
            // margin: on a page 842 high with a margin of 57, a footer of 14 starts at 771.
            auto footer
                = makeLayout(m_decoration.footerText(p + 1, pageCount), m_decoration.style, width, Align::Right);
            setColor(cr, m_decoration.style.color);
            cairo_move_to(cr, left, m_upright.height - m_upright.marginBottom - layoutHeight(footer.get()));
            pango_cairo_show_layout(cr, footer.get());
        }
        // Undoes the quarter turn; cairo_show_page keeps the transformation, so the turns would
        // otherwise add up from page to page.
        cairo_restore(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes the rest of the PDF through the callback, so the status is read after it
    // and before the surface is released.
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw ReportError(std::string("The PDF could not be written: ") + cairo_status_to_string(status));
    return pdf;
}

} // namespace reports
