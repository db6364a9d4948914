/*
 * Feeds short SVG texts to readIconDocument and checks the view box, outlines and paint that come
 * back. svg() wraps a fragment in a root element, and read() expects the document to be accepted.
 * The last test calls the reader directly, since it expects an empty result together with an error
 * text.
 */
#include "qt_test_app.h"
#include "shell/icon_document.h"

#include <gtest/gtest.h>

namespace {

QByteArray svg(const QByteArray &body, const QByteArray &root = R"(viewBox="0 0 24 24")")
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" )" + root + ">" + body + "</svg>";
}

// A failed read is reported but does not stop the test, and an empty document is returned in place
// of the missing value. Callers that index shapes therefore assert its size first.
shell::IconDocument read(const QByteArray &document)
{
    QString error;
    const auto read = shell::readIconDocument(document, &error);
    EXPECT_TRUE(read.has_value()) << error.toStdString();
    return read.value_or(shell::IconDocument {});
}

} // namespace

TEST(IconDocument, AShapeWithoutPaintIsFilledBlackAndNotStroked)
{
    const shell::IconDocument document = read(svg(R"(<path d="M0 0h10v10z"/>)", R"(viewBox="2 3 20 10")"));
    EXPECT_EQ(document.viewBox, QRectF(2, 3, 20, 10));
    ASSERT_EQ(document.shapes.size(), 1);
    const shell::IconShape &shape = document.shapes[0];
    EXPECT_EQ(shape.fill, QColor(Qt::black));
    // An invalid colour stands for no paint. The stroke's width, cap and join still hold SVG's
    // initial values.
    EXPECT_FALSE(shape.stroke.isValid());
    EXPECT_EQ(shape.strokeWidth, 1);
    EXPECT_EQ(shape.strokeCap, Qt::FlatCap);
    EXPECT_EQ(shape.strokeJoin, Qt::SvgMiterJoin);
    EXPECT_EQ(shape.path.boundingRect(), QRectF(0, 0, 10, 10));
}

TEST(IconDocument, AGroupPassesItsPaintOnAndAChildOverridesIt)
{
    const shell::IconDocument document = read(svg(R"(
        <g fill="none" stroke="#ffffff" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round">
          <path d="M0 0h1"/>
          <g stroke="#1a2"><path stroke-width="3" stroke-linecap="square" stroke-linejoin="bevel" d="M0 0h2"/></g>
          <rect x="1" y="1" width="4" height="4" fill="#123456" stroke="none"/>
        </g>
        <circle cx="5" cy="5" r="2" stroke-linejoin="miter" stroke-linecap="butt"/>)"));
    // Shapes come in document order with the groups flattened away: the first line, the line in
    // the inner group, the rect, then the circle after the group.
    ASSERT_EQ(document.shapes.size(), 4);
    const shell::IconShape &inherited = document.shapes[0];
    EXPECT_FALSE(inherited.fill.isValid());
    EXPECT_EQ(inherited.stroke, QColor(Qt::white));
    EXPECT_DOUBLE_EQ(inherited.strokeWidth, 2.2);
    EXPECT_EQ(inherited.strokeCap, Qt::RoundCap);
    EXPECT_EQ(inherited.strokeJoin, Qt::RoundJoin);
    const shell::IconShape &nested = document.shapes[1];
    // Each digit of the short form is doubled, so #1a2 becomes 11 aa 22.
    EXPECT_EQ(nested.stroke, QColor(0x11, 0xaa, 0x22));
    EXPECT_FALSE(nested.fill.isValid()) << "from the outer group";
    EXPECT_EQ(nested.strokeWidth, 3);
    EXPECT_EQ(nested.strokeCap, Qt::SquareCap);
    EXPECT_EQ(nested.strokeJoin, Qt::BevelJoin);
    const shell::IconShape &own = document.shapes[2];
    EXPECT_EQ(own.fill, QColor(0x12, 0x34, 0x56));
    // A stroke of none removes the inherited colour only; the group's width of 2.2 is still passed
    // on.
    EXPECT_FALSE(own.stroke.isValid());
    EXPECT_DOUBLE_EQ(own.strokeWidth, 2.2);
    const shell::IconShape &outside = document.shapes[3];
    EXPECT_EQ(outside.fill, QColor(Qt::black)) << "the group's paint ends with the group";
    EXPECT_FALSE(outside.stroke.isValid());
    EXPECT_EQ(outside.strokeWidth, 1);
}

TEST(IconDocument, ARectsCornerRadiusStandsForBothAndStopsAtTheMiddle)
{
    struct Case {
        QByteArray rect;
        double rx, ry;
    };
    // A single radius serves for both axes, then each is held to half the side. On this 10 by 6
    // rect, an rx of 9 gives 9 and 9, cut to 5 and 3.
    for (const Case &c : { Case { R"(rx="2")", 2, 2 }, Case { R"(ry="1.5")", 1.5, 1.5 },
             Case { R"(rx="2" ry="1")", 2, 1 }, Case { R"(rx="9")", 5, 3 }, Case { "", 0, 0 } }) {
        SCOPED_TRACE(c.rect.toStdString());
        const shell::IconDocument document = read(svg(R"(<rect x="1" y="2" width="10" height="6" )" + c.rect + "/>"));
        ASSERT_EQ(document.shapes.size(), 1);
        QPainterPath expected;
        if (c.rx > 0)
            expected.addRoundedRect(QRectF(1, 2, 10, 6), c.rx, c.ry);
        else
            expected.addRect(QRectF(1, 2, 10, 6));
        const QPainterPath &path = document.shapes[0].path;
        // Rounding leaves the bounding box unchanged, so the points below have to tell the radii
        // apart. With both radii 2, (1.6, 2.6) lies 1.98 from the corner's centre (3, 4), just
        // inside, while (1.01, 2.01) is cut off.
        EXPECT_EQ(path.boundingRect(), expected.boundingRect());
        // Just inside each corner's curve, and just outside it.
        for (const QPointF &point : { QPointF(1.01, 2.01), QPointF(1 + c.rx * 0.3, 2 + c.ry * 0.3),
                 QPointF(1 + c.rx * 0.3, 2 + c.ry * 0.3 + 0.2), QPointF(11 - c.rx * 0.25, 8 - c.ry * 0.35) })
            EXPECT_EQ(path.contains(point), expected.contains(point)) << point.x() << "," << point.y();
    }
}

TEST(IconDocument, ACircleAndShapesOfNoSize)
{
    const shell::IconDocument document = read(svg(R"(<circle cx="12" cy="7.5" r="1.5"/><circle r="0"/>
        <rect width="0" height="4"/><path d=""/><title>words</title><desc>more</desc>)"));
    ASSERT_EQ(document.shapes.size(), 1) << "shapes of no size are not drawn";
    EXPECT_EQ(document.shapes[0].path.boundingRect(), QRectF(10.5, 6, 3, 3));
    EXPECT_TRUE(document.shapes[0].path.contains(QPointF(12, 7.5)));
    // Inside the bounding box but 1.98 from the centre, beyond the radius of 1.5, so a square
    // outline would fail here.
    EXPECT_FALSE(document.shapes[0].path.contains(QPointF(10.6, 6.1)));
}

TEST(IconDocument, WithoutAViewBoxTheSizeIsTheViewBox)
{
    EXPECT_EQ(read(svg("", R"(width="16" height="20px")")).viewBox, QRectF(0, 0, 16, 20));
}

TEST(IconDocument, WhatItCannotDrawRightMakesTheIconUnreadable)
{
    // Each row must be refused as a whole rather than drawn without the part that is not
    // understood, be it an element, an attribute, a colour not written as three or six hex digits,
    // or a view box without a usable size. The transform row needs the raw string delimiter x
    // because its text contains a closing bracket followed by a quote, which would end a plain
    // one.
    for (const QByteArray &document : {
             svg(R"(<polygon points="0,0 1,1 1,0"/>)"),
             svg(R"(<g><text>A</text></g>)"),
             svg(R"(<path d="M0 0L"/>)"),
             svg(R"(<path d="M0 0h1"><rect width="1" height="1"/></path>)"),
             svg(R"(<path fill="red" d="M0 0h1"/>)"),
             svg(R"(<path fill="#12345" d="M0 0h1"/>)"),
             svg(R"(<path fill="#ggg" d="M0 0h1"/>)"),
             svg(R"x(<path transform="scale(2)" d="M0 0h1"/>)x"),
             svg(R"(<path style="fill:red" d="M0 0h1"/>)"),
             svg(R"(<g opacity=".5"><path d="M0 0h1"/></g>)"),
             svg(R"(<path stroke-width="-1" d="M0 0h1"/>)"),
             svg(R"(<path stroke-linecap="pointy" d="M0 0h1"/>)"),
             svg(R"(<rect width="-1" height="1"/>)"),
             svg(R"(<rect width="1" height="1" x="a"/>)"),
             svg(R"(<circle r="-1"/>)"),
             svg(R"(<circle r="2" cx="1" cy="1" pathLength="4"/>)"),
             svg(R"(<svg><path d="M0 0h1"/></svg>)"),
             svg(R"(<path d="M0 0h1"/>)", R"(viewBox="0 0 0 24")"),
             svg(R"(<path d="M0 0h1"/>)", R"(viewBox="0 0 24")"),
             svg(R"(<path d="M0 0h1"/>)", ""),
             QByteArray(R"(<html><path d="M0 0h1"/></html>)"),
             QByteArray(R"(<svg viewBox="0 0 24 24"><path d="M0 0h1"/>)"),
             QByteArray("not xml at all"),
             QByteArray(),
         }) {
        SCOPED_TRACE(document.toStdString());
        // Declared inside the loop so a message from an earlier row cannot satisfy the check.
        QString error;
        EXPECT_FALSE(shell::readIconDocument(document, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}
