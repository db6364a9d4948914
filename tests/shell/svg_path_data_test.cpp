/*
 * Checks the reading of SVG path data and of single SVG numbers. Each table case pairs a path
 * string with a function that draws the wanted outline through QPainterPath calls, and the two
 * paths are compared element by element. Text outside the grammar has to give an empty optional,
 * not the part read up to the error.
 */
#include "qt_test_app.h"
#include "shell/svg_path_data.h"

#include <QPainterPath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A quarter turn of a circle of radius r as a cubic: the handles' length.
constexpr double kQuarter = 0.5522847498307936;

// The function receives an empty path and draws into it; one that draws nothing stands for an
// outline without elements.
struct PathCase {
    const char *data;
    std::function<void(QPainterPath &)> expected;
};

// GoogleTest finds this by argument lookup and names a failing case by its path string; without it
// the parameter would print as raw bytes.
void PrintTo(const PathCase &c, std::ostream *out)
{
    *out << '"' << c.data << '"';
}

std::string elementsOf(const QPainterPath &path)
{
    std::string text;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // The type prints as Qt's enum value: 0 for a move, 1 for a line, 2 for a curve's first
        // handle and 3 for each of the curve's two further points.
        text += std::to_string(int(e.type)) + "(" + std::to_string(e.x) + "," + std::to_string(e.y) + ") ";
    }
    return text;
}

class PathDataCase : public ::testing::TestWithParam<PathCase> { };

TEST_P(PathDataCase, GivesTheOutlineDrawnByHand)
{
    const PathCase &c = GetParam();
    const auto path = shell::parseSvgPathData(QString::fromLatin1(c.data));
    ASSERT_TRUE(path.has_value());
    QPainterPath expected;
    c.expected(expected);
    // Stops here when the counts differ, because the loop below indexes both paths by the wanted
    // count.
    ASSERT_EQ(path->elementCount(), expected.elementCount())
        << "got " << elementsOf(*path) << "\nwanted " << elementsOf(expected);
    for (int i = 0; i < expected.elementCount(); ++i) {
        SCOPED_TRACE(i);
        const QPainterPath::Element got = path->elementAt(i);
        const QPainterPath::Element want = expected.elementAt(i);
        EXPECT_EQ(got.type, want.type);
        // The arcs go through trigonometry, so their points match the hand-written ones only up to
        // rounding.
        EXPECT_NEAR(got.x, want.x, 1e-6);
        EXPECT_NEAR(got.y, want.y, 1e-6);
    }
    // A QPainterPath starts out with the odd-even rule, so the rule is asked for only where there
    // is something to fill.
    if (!expected.isEmpty())
        EXPECT_EQ(path->fillRule(), Qt::WindingFill) << "SVG fills by the non-zero rule";
}

INSTANTIATE_TEST_SUITE_P(SvgPathData, PathDataCase,
    ::testing::Values(PathCase { "M10 20L30 40", [](QPainterPath &p) { p.moveTo(10, 20), p.lineTo(30, 40); } },
        PathCase { "m10 20l5 5h10v-5H0V0",
            [](QPainterPath &p) {
                // Lower case adds to the current point and upper case replaces it: l5 5 gives (15,
                // 25), h10 gives (25, 25), v-5 gives (25, 20), then H0 and V0 set one coordinate
                // each and keep the other.
                p.moveTo(10, 20), p.lineTo(15, 25), p.lineTo(25, 25), p.lineTo(25, 20), p.lineTo(0, 20), p.lineTo(0, 0);
            } },
        // Pairs after a move are lines, relative after a relative move.
        PathCase { "M0 0 10 0 10 10", [](QPainterPath &p) { p.moveTo(0, 0), p.lineTo(10, 0), p.lineTo(10, 10); } },
        PathCase { "m1 1 2 2 1 0", [](QPainterPath &p) { p.moveTo(1, 1), p.lineTo(3, 3), p.lineTo(4, 3); } },
        PathCase { "M0 0l1 1 1 1h2 2v1,1",
            [](QPainterPath &p) {
                // A command letter covers the numbers that follow it: h2 2 is two lines, to x = 4
                // and x = 6, and v1,1 is two more, to y = 3 and y = 4.
                p.moveTo(0, 0), p.lineTo(1, 1), p.lineTo(2, 2), p.lineTo(4, 2), p.lineTo(6, 2), p.lineTo(6, 3),
                    p.lineTo(6, 4);
            } },
        // Numbers as compact as SVG allows.
        PathCase { "M.6-.6L1.6.8", [](QPainterPath &p) { p.moveTo(.6, -.6), p.lineTo(1.6, .8); } },
        PathCase { "M1e1 2E-1l-1.5e+1,+2", [](QPainterPath &p) { p.moveTo(10, .2), p.lineTo(-5, 2.2); } },
        PathCase { "  M 1 , 2 \n L\t3 4 ", [](QPainterPath &p) { p.moveTo(1, 2), p.lineTo(3, 4); } },
        // Curves, with the mirrored handle of S and T only after a curve of their kind.
        PathCase { "M0 0C0 10 10 10 10 0S20-10 20 0",
            [](QPainterPath &p) {
                // S mirrors the last handle (10, 10) about the current point (10, 0), which gives
                // (10, -10). After a command of another kind there is nothing to mirror and the
                // current point itself serves as the handle: (5, 5) for the S after a line below,
                // (3, 3) for the T after a cubic.
                p.moveTo(0, 0), p.cubicTo(0, 10, 10, 10, 10, 0), p.cubicTo(10, -10, 20, -10, 20, 0);
            } },
        PathCase { "M0 0c0 10 10 10 10 0s10-10 10 0",
            [](QPainterPath &p) {
                // The relative form gives the same curve: all points of one segment count from
                // that segment's start, so s10-10 at (10, 0) puts its handle at (20, -10).
                p.moveTo(0, 0), p.cubicTo(0, 10, 10, 10, 10, 0), p.cubicTo(10, -10, 20, -10, 20, 0);
            } },
        PathCase { "M0 0L5 5S10 10 20 0",
            [](QPainterPath &p) { p.moveTo(0, 0), p.lineTo(5, 5), p.cubicTo(5, 5, 10, 10, 20, 0); } },
        PathCase { "M0 0Q5 10 10 0T20 0",
            [](QPainterPath &p) { p.moveTo(0, 0), p.quadTo(5, 10, 10, 0), p.quadTo(15, -10, 20, 0); } },
        PathCase { "M0 0q5 10 10 0t10 0",
            [](QPainterPath &p) { p.moveTo(0, 0), p.quadTo(5, 10, 10, 0), p.quadTo(15, -10, 20, 0); } },
        PathCase { "M0 0C1 1 2 2 3 3T9 9",
            [](QPainterPath &p) { p.moveTo(0, 0), p.cubicTo(1, 1, 2, 2, 3, 3), p.quadTo(3, 3, 9, 9); } },
        // A half circle over the top (sweep 1) and under it (sweep 0), flags packed with the end point.
        PathCase { "M0 0a5 5 0 0110 0",
            [](QPainterPath &p) {
                // "0110" reads as large flag 0, sweep flag 1 and x = 10. The centre is (5, 0), and
                // each quarter turn is one cubic with handles 5 * 0.5523 = 2.76 long. Since y
                // grows downwards, the top of the circle is at y = -5.
                p.moveTo(0, 0);
                p.cubicTo(0, -5 * kQuarter, 5 - 5 * kQuarter, -5, 5, -5);
                p.cubicTo(5 + 5 * kQuarter, -5, 10, -5 * kQuarter, 10, 0);
            } },
        PathCase { "M0 0A5 5 0 0 0 10 0",
            [](QPainterPath &p) {
                p.moveTo(0, 0);
                p.cubicTo(0, 5 * kQuarter, 5 - 5 * kQuarter, 5, 5, 5);
                p.cubicTo(5 + 5 * kQuarter, 5, 10, 5 * kQuarter, 10, 0);
            } },
        // The large arc of a circle of radius 5 through two points 5√2 apart: three quarters.
        PathCase { "M0 0a5 5 0 1 1 5 5",
            [](QPainterPath &p) {
                // Centre (5, 0): from angle π the long way round, clockwise on screen.
                p.moveTo(0, 0);
                // Circles of radius 5 around (5, 0) and (0, 5) both pass through the two ends.
                // With sweep 1 the large flag picks the first; without it the arc would be a
                // single quarter around (0, 5).
                p.cubicTo(0, -5 * kQuarter, 5 - 5 * kQuarter, -5, 5, -5);
                p.cubicTo(5 + 5 * kQuarter, -5, 10, -5 * kQuarter, 10, 0);
                p.cubicTo(10, 5 * kQuarter, 5 + 5 * kQuarter, 5, 5, 5);
            } },
        // Radii too small to reach grow until they do; a zero radius is a straight line.
        PathCase { "M0 0A1 1 0 0 1 10 0",
            [](QPainterPath &p) {
                // A circle of radius 1 spans 2 at most and the ends are 10 apart, so the radius
                // grows to 5 and the outline equals the first half circle's.
                p.moveTo(0, 0);
                p.cubicTo(0, -5 * kQuarter, 5 - 5 * kQuarter, -5, 5, -5);
                p.cubicTo(5 + 5 * kQuarter, -5, 10, -5 * kQuarter, 10, 0);
            } },
        PathCase { "M0 0a0 5 0 0 1 10 0", [](QPainterPath &p) { p.moveTo(0, 0), p.lineTo(10, 0); } },
        // A rotated ellipse: radii 10 and 5 turned 90°, a half turn from the top to the bottom.
        PathCase { "M0-10A10 5 90 0 1 0 10",
            [](QPainterPath &p) {
                // The turn puts the radius of 10 upright and the one of 5 across. The ends are 20
                // apart, twice the long radius, so the centre is the origin and sweep 1 passes
                // through (5, 0).
                p.moveTo(0, -10);
                p.cubicTo(5 * kQuarter, -10, 5, -10 * kQuarter, 5, 0);
                p.cubicTo(5, 10 * kQuarter, 5 * kQuarter, 10, 0, 10);
            } },
        // A close goes back to the subpath's start; what follows starts from there.
        PathCase { "M0 0h10v10zm5 5h1",
            [](QPainterPath &p) {
                // After z the current point is (0, 0) again, so m5 5 lands on (5, 5) and not on
                // (15, 15).
                p.moveTo(0, 0), p.lineTo(10, 0), p.lineTo(10, 10), p.closeSubpath();
                p.moveTo(5, 5), p.lineTo(6, 5);
            } },
        PathCase { "M2 2h10v10Zl5 5",
            [](QPainterPath &p) {
                // A line straight after Z opens a new subpath at the closed one's start, (2, 2),
                // and runs to (7, 7).
                p.moveTo(2, 2), p.lineTo(12, 2), p.lineTo(12, 12), p.closeSubpath();
                p.moveTo(2, 2), p.lineTo(7, 7);
            } },
        PathCase { "", [](QPainterPath &) {} }));

TEST(SvgPathData, PackedArcFlagsReadAsSpacedOnes)
{
    // The refresh icon's arc, written both ways.
    const auto spaced = shell::parseSvgPathData(u"M19.2 12.5a7.2 7.2 0 1 1-2.1-5.6");
    // Each flag is a single digit, so "11-2.1" is 1, 1 and -2.1; read as an ordinary number it
    // would begin with 11.
    const auto packed = shell::parseSvgPathData(u"M19.2 12.5a7.2 7.2 0 11-2.1-5.6");
    ASSERT_TRUE(spaced && packed);
    EXPECT_EQ(*spaced, *packed);
    // A single cubic makes four elements: the move and the curve's three points.
    EXPECT_GT(spaced->elementCount(), 4) << "a large arc is more than one quarter";
    // The end point is relative: 19.2 - 2.1 = 17.1 and 12.5 - 5.6 = 6.9.
    EXPECT_NEAR(spaced->currentPosition().x(), 17.1, 1e-9);
    EXPECT_NEAR(spaced->currentPosition().y(), 6.9, 1e-9);
}

TEST(SvgPathData, BadDataGivesNoOutline)
{
    // Among these are paths that do not begin with a move, commands short of numbers, an arc flag
    // of 2, numbers after a close, stray commas and values that are not finite. "M0 0L1 1 2"
    // begins well, yet its one spare number refuses the whole path.
    for (const char *data : { "L10 10", "10 10", "M10", "M0 0L1 1 2", "M0 0 X 1 1", "M0 0A5 5 0 2 1 10 0",
             "M0 0a5 5 0 0", "M0 0Z 5 5", "M0 0L1e 2", "M0 0 L 1,,2", "M--1 0", "M0 0h", "M0 0 L nan 1", "M0 0L1e999 0",
             "M0 0L1 1 ,", "M.0.", "M0 0c1 1 2 2", "M0 0q1", "z", "M0 0 L 1 1\x01" }) {
        SCOPED_TRACE(data);
        EXPECT_FALSE(shell::parseSvgPathData(QString::fromLatin1(data)).has_value());
    }
}

} // namespace

TEST(SvgNumber, TheWholeTextIsOneNumber)
{
    for (const auto &[text, value] : std::initializer_list<std::pair<const char *, double>> {
             { "1.5", 1.5 }, { " -.5e1 ", -5 }, { "+2", 2 }, { "24", 24 }, { "1E-2", 0.01 }, { "007", 7 } }) {
        SCOPED_TRACE(text);
        const auto read = shell::parseSvgNumber(QString::fromLatin1(text));
        ASSERT_TRUE(read.has_value());
        EXPECT_DOUBLE_EQ(*read, value);
    }
    // Text left over after a number refuses it, as in "1.5.2" or "1 2". 1e400 is well formed but
    // beyond the range of a double.
    for (const char *text : { "", " ", "1.5.2", "1,5", "e1", "1e", "-", ".", "1 2", "0x10", "inf", "1e400" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(shell::parseSvgNumber(QString::fromLatin1(text)).has_value());
    }
}
