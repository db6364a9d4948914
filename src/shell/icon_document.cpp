/*
 * Turns the bytes of an SVG file into an IconDocument in one forward pass over a QXmlStreamReader.
 * The root element is read first for the view box and the starting paint; then its children are
 * walked recursively, each group or shape starting from a copy of its parent's paint. Shapes are
 * appended in document order, which is their painting order. The first problem met stores a reason
 * and unwinds the whole walk through false or empty results, so a partly read document is not
 * handed out.
 */
#include "icon_document.h"

#include "svg_path_data.h"

#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

namespace shell {

namespace {

// The paint a `g` hands down to what it holds; SVG's own defaults at the root.
struct Paint {
    QColor fill = Qt::black;
    // A default QColor is invalid, the same value color() gives for "none", so nothing is stroked
    // until an attribute names a colour.
    QColor stroke;
    qreal strokeWidth = 1;
    Qt::PenCapStyle strokeCap = Qt::FlatCap;
    Qt::PenJoinStyle strokeJoin = Qt::SvgMiterJoin;
};

// Attributes that say nothing about how the icon looks.
bool isInert(const QXmlStreamAttribute &attribute)
{
    static const QStringList names { QStringLiteral("id"), QStringLiteral("version"), QStringLiteral("baseProfile"),
        QStringLiteral("xmlns") };
    return names.contains(attribute.qualifiedName()) || attribute.prefix() == u"xmlns" || attribute.prefix() == u"xml";
}

// Elements that hold words about the icon, never drawn.
bool isDescription(QStringView name)
{
    return name == u"title" || name == u"desc" || name == u"metadata";
}

// Only a "px" ending is taken off, so "24px" and "24" reach the number parser as the same text.
std::optional<double> number(QStringView text)
{
    text = text.trimmed();
    if (text.endsWith(u"px"))
        text.chop(2);
    return parseSvgNumber(text);
}

// The items of a list attribute such as the view box, apart at white space or commas.
QList<QStringView> listItems(QStringView text)
{
    QList<QStringView> items;
    qsizetype start = -1;
    // The loop runs one step past the end, which counts as a separator and so closes the last
    // item. Runs of separators count as one: "0 0, 24 24" gives four items.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool separator = i == text.size() || text[i] == u',' || text[i].isSpace();
        if (separator && start >= 0) {
            items.append(text.sliced(start, i - start));
            start = -1;
        } else if (!separator && start < 0) {
            start = i;
        }
    }
    return items;
}

// Two results must be kept apart: no value means the text is unreadable and refuses the icon,
// while a value holding an invalid QColor means "none" and paints nothing.
std::optional<QColor> color(QStringView text)
{
    text = text.trimmed();
    if (text == u"none")
        return QColor();
    const auto isHex = [](QChar c) { return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'); };
    // The sizes count the "#": 4 for "#rgb" and 7 for "#rrggbb".
    if (!text.startsWith(u'#') || (text.size() != 4 && text.size() != 7)
        || !std::all_of(text.begin() + 1, text.end(), isHex))
        return std::nullopt;
    return QColor::fromString(text);
}

// A rect with round corners as SVG defines it: clockwise from the end of the top left
// corner, each corner a quarter ellipse, the way QPainter draws a rounded rectangle too.
void addRoundedRect(QPainterPath &path, const QRectF &rect, double rx, double ry)
{
    constexpr double kQuarter = 0.5522847498307936; // a quarter ellipse's handles, as a share of the radius
    const double left = rect.left();
    const double right = rect.right();
    const double top = rect.top();
    const double bottom = rect.bottom();
    // The distance from the rectangle's corner to the curve's control point: a radius of 10 gives
    // about 4.48.
    const double hx = (1 - kQuarter) * rx;
    const double hy = (1 - kQuarter) * ry;
    path.moveTo(left + rx, top);
    path.lineTo(right - rx, top);
    path.cubicTo(right - hx, top, right, top + hy, right, top + ry);
    path.lineTo(right, bottom - ry);
    path.cubicTo(right, bottom - hy, right - hx, bottom, right - rx, bottom);
    path.lineTo(left + rx, bottom);
    path.cubicTo(left + hx, bottom, left, bottom - hy, left, bottom - ry);
    path.lineTo(left, top + ry);
    path.cubicTo(left, top + hy, left + hx, top, left + rx, top);
    path.closeSubpath();
}

// Holds the state of one parse. The stream only moves forward, so an instance serves a single
// read().
class DocumentReader {
public:
    explicit DocumentReader(const QByteArray &svg)
        : m_xml(svg)
    {
    }

    std::optional<IconDocument> read(QString *error)
    {
        const bool ok = readAll();
        // The caller's string is written on failure only; after a success it keeps what it held.
        if (!ok && error)
            *error = m_error;
        if (!ok)
            return std::nullopt;
        return m_document;
    }

private:
    // Keeps the first reason given, which is the most specific one, and returns false so that
    // callers can report and leave in one statement.
    bool fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = why;
        return false;
    }

    bool readAll()
    {
        if (!m_xml.readNextStartElement())
            return fail(m_xml.hasError() ? m_xml.errorString() : QStringLiteral("no element"));
        if (m_xml.name() != u"svg")
            return fail(QStringLiteral("the root is <%1>, not <svg>").arg(m_xml.name()));
        // The root must come first: its attributes fill the paint that the children inherit, and
        // moving on to a child leaves them behind.
        if (!readRoot() || !readChildren(m_rootPaint))
            return false;
        if (m_xml.hasError())
            return fail(m_xml.errorString());
        return true;
    }

    bool readRoot()
    {
        QSizeF size;
        for (const QXmlStreamAttribute &attribute : m_xml.attributes()) {
            const QStringView name = attribute.qualifiedName();
            if (name == u"viewBox") {
                const QList<QStringView> parts = listItems(attribute.value());
                QList<double> values;
                for (QStringView part : parts) {
                    if (const auto value = number(part))
                        values.append(*value);
                }
                // Both counts matter: "0 0 x 24 24" has four readable numbers but five parts. The
                // size test also has to stand before the indexing, which would otherwise run past
                // a short list.
                if (parts.size() != 4 || values.size() != 4 || values[2] <= 0 || values[3] <= 0)
                    return fail(QStringLiteral("viewBox \"%1\"").arg(attribute.value()));
                m_document.viewBox = QRectF(values[0], values[1], values[2], values[3]);
            } else if (name == u"width" || name == u"height") {
                // A bad or non-positive side refuses the icon even if a view box is given too.
                const auto value = number(attribute.value());
                if (!value || *value <= 0)
                    return fail(QStringLiteral("%1 \"%2\"").arg(name, attribute.value()));
                (name == u"width" ? size.rwidth() : size.rheight()) = *value;
            } else if (!isInert(attribute) && !readPaint(attribute, m_rootPaint)) {
                return false;
            }
        }
        // Without a view box the picture is as many units across as the icon is wide.
        if (m_document.viewBox.isNull()) {
            // A default QSizeF is -1 by -1, so a side that was not given fails here as well. This
            // waits until after the loop because the attributes may come in any order.
            if (size.width() <= 0 || size.height() <= 0)
                return fail(QStringLiteral("neither viewBox nor width and height"));
            m_document.viewBox = QRectF(QPointF(), size);
        }
        return true;
    }

    // Applies one attribute to `paint`. Callers take out inert and geometry attributes beforehand,
    // so this is also where an unsupported one, such as a transform or an opacity, makes the icon
    // unreadable.
    bool readPaint(const QXmlStreamAttribute &attribute, Paint &paint)
    {
        const QStringView name = attribute.qualifiedName();
        const QStringView value = attribute.value().trimmed();
        const auto bad = [&] { return fail(QStringLiteral("%1=\"%2\"").arg(name, value)); };
        if (name == u"fill" || name == u"stroke") {
            const auto read = color(value);
            if (!read)
                return bad();
            (name == u"fill" ? paint.fill : paint.stroke) = *read;
        } else if (name == u"stroke-width") {
            // A width of zero is accepted; only a negative or unreadable one is refused.
            const auto read = number(value);
            if (!read || *read < 0)
                return bad();
            paint.strokeWidth = *read;
        } else if (name == u"stroke-linecap") {
            if (value == u"butt")
                paint.strokeCap = Qt::FlatCap;
            else if (value == u"round")
                paint.strokeCap = Qt::RoundCap;
            else if (value == u"square")
                paint.strokeCap = Qt::SquareCap;
            else
                return bad();
        } else if (name == u"stroke-linejoin") {
            if (value == u"miter")
                paint.strokeJoin = Qt::SvgMiterJoin;
            else if (value == u"round")
                paint.strokeJoin = Qt::RoundJoin;
            else if (value == u"bevel")
                paint.strokeJoin = Qt::BevelJoin;
            else
                return bad();
        } else {
            return fail(QStringLiteral("attribute %1 on <%2>").arg(name, m_xml.name()));
        }
        return true;
    }

    // Everything up to the end of the current element, painted with `inherited` unless a
    // child says otherwise.
    bool readChildren(const Paint &inherited)
    {
        // readNextStartElement returns false at the end tag of the current element, so each level
        // of the recursion consumes exactly its own element and the parent carries on with the
        // next sibling.
        while (m_xml.readNextStartElement()) {
            const QString name = m_xml.name().toString();
            if (isDescription(name)) {
                m_xml.skipCurrentElement();
                continue;
            }
            // A copy, so that what one child sets does not leak to its siblings.
            Paint paint = inherited;
            QHash<QString, QString> geometry;
            for (const QXmlStreamAttribute &attribute : m_xml.attributes()) {
                if (isInert(attribute))
                    continue;
                const QString attributeName = attribute.qualifiedName().toString();
                // Geometry names are looked up per element: "cx" is geometry on a circle, but on a
                // rect it goes on to readPaint and is refused there.
                if (m_geometry.value(name).contains(attributeName))
                    geometry.insert(attributeName, attribute.value().toString());
                else if (!readPaint(attribute, paint))
                    return false;
            }
            if (name == u"g") {
                if (!readChildren(paint))
                    return false;
                continue;
            }
            if (!m_geometry.contains(name))
                return fail(QStringLiteral("element <%1>").arg(name));
            const auto path = shapePath(name, geometry);
            if (!path)
                return false;
            // An empty path adds no shape, yet the loop below must still run to consume the
            // element's end tag.
            if (!path->isEmpty())
                m_document.shapes.append(
                    { *path, paint.fill, paint.stroke, paint.strokeWidth, paint.strokeCap, paint.strokeJoin });
            // A shape holds nothing that draws.
            while (m_xml.readNextStartElement()) {
                if (!isDescription(m_xml.name()))
                    return fail(QStringLiteral("element <%1> inside <%2>").arg(m_xml.name(), name));
                m_xml.skipCurrentElement();
            }
        }
        // The loop above stops at an end tag and at malformed XML alike; hasError tells the two
        // apart.
        return !m_xml.hasError() || fail(m_xml.errorString());
    }

    // No value means failure, with the reason already stored; an empty path means a valid shape
    // with nothing to draw. The element must be one of the keys of m_geometry, since whatever is
    // neither path nor rect is taken as a circle.
    std::optional<QPainterPath> shapePath(const QString &element, const QHash<QString, QString> &geometry)
    {
        if (element == u"path") {
            auto path = parseSvgPathData(geometry.value(QStringLiteral("d")));
            if (!path)
                fail(QStringLiteral("path data \"%1\"").arg(geometry.value(QStringLiteral("d"))));
            return path;
        }
        QHash<QString, double> values;
        for (auto it = geometry.cbegin(); it != geometry.cend(); ++it) {
            const auto value = number(it.value());
            if (!value) {
                fail(QStringLiteral("%1=\"%2\" on <%3>").arg(it.key(), it.value(), element));
                return std::nullopt;
            }
            values.insert(it.key(), *value);
        }
        // An attribute left out reads as 0, which is also SVG's default for positions.
        const auto length = [&](const char *name) { return values.value(QString::fromLatin1(name)); };
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        if (element == u"rect") {
            const QRectF rect(length("x"), length("y"), length("width"), length("height"));
            // Negative sizes have to be caught before isEmpty(), which is true for them too and
            // would let them pass as rects of no size.
            if (rect.width() < 0 || rect.height() < 0 || length("rx") < 0 || length("ry") < 0) {
                fail(QStringLiteral("a rect of negative size"));
                return std::nullopt;
            }
            if (rect.isEmpty())
                return path; // a rect of no size is not drawn
            // One corner radius stands for both; neither goes past the middle of its side.
            double rx = values.contains(QStringLiteral("rx")) ? length("rx") : length("ry");
            double ry = values.contains(QStringLiteral("ry")) ? length("ry") : length("rx");
            // On a rect 20 wide and 10 high with only rx="8", both radii start at 8; rx stays 8,
            // under its limit of 10, and ry is cut to 5.
            rx = std::min(rx, rect.width() / 2);
            ry = std::min(ry, rect.height() / 2);
            if (rx > 0 && ry > 0)
                addRoundedRect(path, rect, rx, ry);
            else
                path.addRect(rect);
        } else { // circle
            const double r = length("r");
            if (r < 0) {
                fail(QStringLiteral("a circle of negative radius"));
                return std::nullopt;
            }
            // A radius of zero leaves the path empty, and readChildren then drops the shape.
            if (r > 0)
                path.addEllipse(QPointF(length("cx"), length("cy")), r, r);
        }
        return path;
    }

    QXmlStreamReader m_xml;
    IconDocument m_document;
    Paint m_rootPaint;
    QString m_error;
    // The attributes that give each drawing element its geometry.
    const QHash<QString, QStringList> m_geometry {
        { QStringLiteral("path"), { QStringLiteral("d") } },
        { QStringLiteral("rect"),
            { QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"), QStringLiteral("height"),
                QStringLiteral("rx"), QStringLiteral("ry") } },
        { QStringLiteral("circle"), { QStringLiteral("cx"), QStringLiteral("cy"), QStringLiteral("r") } },
    };
};

} // namespace

std::optional<IconDocument> readIconDocument(const QByteArray &svg, QString *error)
{
    return DocumentReader(svg).read(error);
}

} // namespace shell
