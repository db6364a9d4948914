#include "svg_path_data.h"

#include <QtMath>
#include <charconv>
#include <cmath>
#include <string>

namespace shell {

namespace {

// Reads the numbers and flags of a path's data one by one; white space and one comma may
// stand between them, or nothing where the next one cannot be read as part of this one.
class PathDataReader {
public:
    explicit PathDataReader(QStringView data)
        : m_data(data)
    {
    }

    // Returns whether there was a comma: one stands only between two numbers.
    bool skipSeparators()
    {
        skipSpaces();
        if (m_pos < m_data.size() && m_data[m_pos] == u',') {
            ++m_pos;
            skipSpaces();
            return true;
        }
        return false;
    }

    void skipSpaces()
    {
        while (m_pos < m_data.size() && isSpace(m_data[m_pos]))
            ++m_pos;
    }

    bool atEnd() const { return m_pos >= m_data.size(); }
    QChar peek() const { return m_data[m_pos]; }
    QChar take() { return m_data[m_pos++]; }

    // A number starts here (after white space), so the previous command repeats.
    bool atNumber() const
    {
        if (atEnd())
            return false;
        const QChar c = m_data[m_pos];
        return isDigit(c) || c == u'.' || c == u'-' || c == u'+';
    }

    std::optional<double> number()
    {
        skipSeparators();
        return scanNumber();
    }

    // A number right here: sign, digits, point, digits, exponent, as much as belongs to it.
    std::optional<double> scanNumber()
    {
        const qsizetype start = m_pos;
        if (m_pos < m_data.size() && (m_data[m_pos] == u'-' || m_data[m_pos] == u'+'))
            ++m_pos;
        const qsizetype digitsStart = m_pos;
        skipDigits();
        bool anyDigits = m_pos > digitsStart;
        if (m_pos < m_data.size() && m_data[m_pos] == u'.') {
            ++m_pos;
            const qsizetype fractionStart = m_pos;
            skipDigits();
            anyDigits = anyDigits || m_pos > fractionStart;
        }
        if (!anyDigits) {
            m_pos = start;
            return std::nullopt;
        }
        if (m_pos < m_data.size() && (m_data[m_pos] == u'e' || m_data[m_pos] == u'E')) {
            qsizetype exponent = m_pos + 1;
            if (exponent < m_data.size() && (m_data[exponent] == u'-' || m_data[exponent] == u'+'))
                ++exponent;
            if (exponent < m_data.size() && isDigit(m_data[exponent])) {
                m_pos = exponent;
                skipDigits();
            }
        }
        // The characters are all ASCII by now; std::from_chars reads them as C does, in any
        // locale, and without the conversion library Qt's own toDouble would map.
        std::string digits;
        digits.reserve(m_pos - start);
        for (qsizetype i = start; i < m_pos; ++i) {
            if (m_data[i] != u'+')
                digits += char(m_data[i].unicode());
        }
        double value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
            m_pos = start;
            return std::nullopt;
        }
        return value;
    }

    // An arc's flag is one character: "011" is three flags' worth, not a number.
    std::optional<bool> flag()
    {
        skipSeparators();
        if (atEnd() || (m_data[m_pos] != u'0' && m_data[m_pos] != u'1'))
            return std::nullopt;
        return m_data[m_pos++] == u'1';
    }

private:
    static bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
    static bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
    void skipDigits()
    {
        while (m_pos < m_data.size() && isDigit(m_data[m_pos]))
            ++m_pos;
    }

    QStringView m_data;
    qsizetype m_pos = 0;
};

// The centre parametrisation of an endpoint arc and its cubic approximation, after the
// implementation notes of SVG 1.1 (F.6.5 and F.6.6).
void arcTo(
    QPainterPath &path, QPointF from, double rx, double ry, double xAxisRotation, bool largeArc, bool sweep, QPointF to)
{
    if (from == to)
        return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const double phi = qDegreesToRadians(xAxisRotation);
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);

    // F.6.5.1: the start point in the ellipse's own axes, halfway to the end.
    const double dx = (from.x() - to.x()) / 2;
    const double dy = (from.y() - to.y()) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;

    // F.6.6.3: radii too small to reach the end grow until they just do.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }

    // F.6.5.2: the centre in the ellipse's axes.
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    const double numerator = rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1;
    const double denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
    double coefficient = denominator > 0 ? std::sqrt(std::max(0.0, numerator / denominator)) : 0.0;
    if (largeArc == sweep)
        coefficient = -coefficient;
    const double cx1 = coefficient * rx * y1 / ry;
    const double cy1 = -coefficient * ry * x1 / rx;

    // F.6.5.3: back in user space.
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2;

    // F.6.5.5 and F.6.5.6: the start angle and the angle swept, in the direction the sweep flag asks.
    const double theta1 = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
    double delta = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx) - theta1;
    if (!sweep && delta > 0)
        delta -= 2 * M_PI;
    else if (sweep && delta < 0)
        delta += 2 * M_PI;

    // One cubic per quarter turn or less; each ends exactly where the ellipse does.
    const int segments = std::max(1, int(std::ceil(std::abs(delta) / (M_PI / 2) - 1e-9)));
    const double step = delta / segments;
    const double handle = 4.0 / 3.0 * std::tan(step / 4);
    const auto pointAt = [&](double angle) {
        const double ex = rx * std::cos(angle);
        const double ey = ry * std::sin(angle);
        return QPointF(cosPhi * ex - sinPhi * ey + cx, sinPhi * ex + cosPhi * ey + cy);
    };
    const auto tangentAt = [&](double angle) {
        const double ex = -rx * std::sin(angle);
        const double ey = ry * std::cos(angle);
        return QPointF(cosPhi * ex - sinPhi * ey, sinPhi * ex + cosPhi * ey);
    };
    double angle = theta1;
    QPointF start = from;
    for (int i = 0; i < segments; ++i) {
        const double next = angle + step;
        const QPointF end = i + 1 == segments ? to : pointAt(next);
        path.cubicTo(start + handle * tangentAt(angle), end - handle * tangentAt(next), end);
        start = end;
        angle = next;
    }
}

} // namespace

std::optional<double> parseSvgNumber(QStringView text)
{
    PathDataReader reader(text);
    reader.skipSpaces();
    const auto value = reader.scanNumber();
    reader.skipSpaces();
    if (!reader.atEnd())
        return std::nullopt;
    return value;
}

std::optional<QPainterPath> parseSvgPathData(QStringView data)
{
    PathDataReader reader(data);
    reader.skipSpaces();
    if (reader.atEnd())
        return QPainterPath();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    QPointF current;
    QPointF subpathStart;
    QPointF lastControl; // the second control point of the previous curve, for S and T
    QChar previous; // the previous command, upper case
    bool closed = false; // the last command closed its subpath and nothing moved since

    QChar command;
    while (true) {
        reader.skipSpaces();
        if (reader.atEnd())
            break;
        if (reader.atNumber()) {
            // Arguments without a command repeat the last one; after a move they are lines.
            if (command.isNull() || command.toUpper() == u'Z')
                return std::nullopt;
            if (command == u'M')
                command = u'L';
            else if (command == u'm')
                command = u'l';
        } else {
            command = reader.take();
        }
        if (previous.isNull() && command.toUpper() != u'M')
            return std::nullopt;

        const bool relative = command.isLower();
        const QPointF origin = relative ? current : QPointF();
        const QChar upper = command.toUpper();
        if (closed && upper != u'M' && upper != u'Z') {
            // Drawing on after a close starts a new subpath where the closed one started.
            path.moveTo(current);
        }
        closed = false;

        auto point = [&]() -> std::optional<QPointF> {
            const auto x = reader.number();
            if (!x)
                return std::nullopt;
            const auto y = reader.number();
            if (!y)
                return std::nullopt;
            return origin + QPointF(*x, *y);
        };

        switch (upper.unicode()) {
        case u'M': {
            const auto to = point();
            if (!to)
                return std::nullopt;
            path.moveTo(*to);
            current = subpathStart = *to;
            break;
        }
        case u'L': {
            const auto to = point();
            if (!to)
                return std::nullopt;
            path.lineTo(*to);
            current = *to;
            break;
        }
        case u'H': {
            const auto x = reader.number();
            if (!x)
                return std::nullopt;
            current.setX(origin.x() + *x);
            path.lineTo(current);
            break;
        }
        case u'V': {
            const auto y = reader.number();
            if (!y)
                return std::nullopt;
            current.setY(origin.y() + *y);
            path.lineTo(current);
            break;
        }
        case u'C':
        case u'S': {
            std::optional<QPointF> first;
            if (upper == u'C')
                first = point();
            else
                first = previous == u'C' || previous == u'S' ? 2 * current - lastControl : current;
            const auto second = first ? point() : std::nullopt;
            const auto to = second ? point() : std::nullopt;
            if (!to)
                return std::nullopt;
            path.cubicTo(*first, *second, *to);
            lastControl = *second;
            current = *to;
            break;
        }
        case u'Q':
        case u'T': {
            std::optional<QPointF> control;
            if (upper == u'Q')
                control = point();
            else
                control = previous == u'Q' || previous == u'T' ? 2 * current - lastControl : current;
            const auto to = control ? point() : std::nullopt;
            if (!to)
                return std::nullopt;
            path.quadTo(*control, *to);
            lastControl = *control;
            current = *to;
            break;
        }
        case u'A': {
            const auto rx = reader.number();
            const auto ry = rx ? reader.number() : std::nullopt;
            const auto rotation = ry ? reader.number() : std::nullopt;
            const auto largeArc = rotation ? reader.flag() : std::nullopt;
            const auto sweep = largeArc ? reader.flag() : std::nullopt;
            const auto to = sweep ? point() : std::nullopt;
            if (!to)
                return std::nullopt;
            arcTo(path, current, *rx, *ry, *rotation, *largeArc, *sweep, *to);
            current = *to;
            break;
        }
        case u'Z':
            path.closeSubpath();
            current = subpathStart;
            closed = true;
            break;
        default:
            return std::nullopt;
        }
        previous = upper;
        if (reader.skipSeparators() && !reader.atNumber())
            return std::nullopt;
    }
    return path;
}

} // namespace shell
