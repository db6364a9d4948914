#pragma once

#include "page_format.h"
#include "pagination.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
typedef struct _cairo_surface cairo_surface_t;

namespace reports {

struct Rgb {
    double red = 0;
    double green = 0;
    double blue = 0;
};

inline constexpr Rgb black { 0, 0, 0 };

enum class Align { Left, Center, Right, Justify };

struct TextStyle {
    QString family;
    double size = 12; // points
    bool bold = false;
    Rgb color = black;
};

// The running texts of every page, both right-aligned in one style.
struct PageDecoration {
    QString headerText; // from page 2 on, with a rule under it
    std::function<QString(int page, int pageCount)> footerText;
    TextStyle style;
};

struct HeadingSpec {
    QString text;
    TextStyle style;
    Align align = Align::Left;
    double ruleWidth = 0; // no rule when 0
    std::optional<int> outlineLevel; // 1: top level; 2: under the latest top-level entry
    std::shared_ptr<cairo_surface_t> picture; // at the right end, fitted into a square box
    double pictureBox = 0;
    double spaceBefore = 0;
    double spaceAfter = 0;
};

struct TableSpec {
    QList<QStringList> rows; // the first row is the header row
    QList<double> columnWeights; // shares of the room left once every column has what its text needs
    TextStyle headerStyle; // centred
    TextStyle cellStyle; // bottom left
    double padding = 5;
    double borderWidth = 0.5;
};

// A picture whose JPEG bytes go into the PDF unchanged. Throws ReportError when the bytes
// are not a JPEG of readable size.
std::shared_ptr<cairo_surface_t> jpegPicture(const QByteArray &jpeg);

// One flowing section over as many pages as it needs: body between the margins, header
// from page 2 on, footer on every page, outline entries for the headings that ask for one.
// A landscape format gets landscape pages carrying the upright layout turned a quarter
// turn clockwise.
class FlowDocument {
public:
    FlowDocument(const PageFormat &format, PageDecoration decoration);
    ~FlowDocument();
    FlowDocument(const FlowDocument &) = delete;
    FlowDocument &operator=(const FlowDocument &) = delete;

    double contentWidth() const;

    void addHeading(const HeadingSpec &heading);
    // `keepWithNext`: every line stays on the page of what follows (a line under a heading).
    void addParagraph(
        const QString &text, const TextStyle &style, Align align, double spaceAfter = 0, bool keepWithNext = false);
    void addTable(const TableSpec &table);

    // Lays the flow out on pages without drawing: the first of the two passes.
    Pages paginate() const;
    // Throws ReportError when cairo fails to write the document.
    QByteArray toPdf() const;

    struct TextBox {
        std::shared_ptr<PangoLayout> layout;
        double x = 0;
        double y = 0;
        Rgb color;
    };
    struct TextLine { // one line of a layout whose lines flow on their own
        std::shared_ptr<PangoLayout> layout;
        int line = 0;
        double x = 0;
        double baseline = 0;
        Rgb color;
    };
    struct Rule {
        double x0 = 0;
        double y0 = 0;
        double x1 = 0;
        double y1 = 0;
        double width = 0;
        Rgb color;
    };
    struct Picture {
        std::shared_ptr<cairo_surface_t> image;
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };
    using Primitive = std::variant<TextBox, TextLine, Rule, Picture>;

    struct OutlineEntry {
        int level = 1;
        QString title;
    };

    struct Block {
        BlockMetrics metrics;
        std::vector<Primitive> primitives; // relative to the block's top left at the content's left edge
        std::optional<OutlineEntry> outline;
    };

private:
    struct Geometry;

    std::shared_ptr<PangoLayout> makeLayout(
        const QString &text, const TextStyle &style, double width, Align align) const;
    Geometry geometry() const;
    // The x of each column's left edge and, last, the table's right edge.
    std::vector<double> tableColumnEdges(const TableSpec &table) const;

    PageFormat m_sheet; // the paper as it comes out
    PageFormat m_upright; // the format the content is laid out for
    PageDecoration m_decoration;
    PangoContext *m_context = nullptr;
    std::vector<Block> m_blocks;
};

} // namespace reports
