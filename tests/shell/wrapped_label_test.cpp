/*
 * Compares WrappedLabel with a plain word-wrapped QLabel, which serves as the reference for
 * heights and size hints. The reference is built anew for each comparison, so it cannot carry an
 * old answer over, while the label under test lives on through changes of text, font and margins.
 */
#include "qt_test_app.h"
#include "shell/wrapped_label.h"

#include <gtest/gtest.h>

namespace {

// The answers a plain word-wrapped QLabel gives for the same text and font.
struct PlainAnswers {
    int height;
    QSize minimum;
    QSize hint;
};

// The width affects only the height, so tests that look at the hints alone pass 0.
PlainAnswers plain(const QString &text, const QFont &font, int width, const QMargins &margins = {})
{
    QLabel label(text);
    label.setWordWrap(true);
    label.setFont(font);
    label.setContentsMargins(margins);
    return { label.heightForWidth(width), label.minimumSizeHint(), label.sizeHint() };
}

int plainHeight(const QString &text, const QFont &font, int width)
{
    return plain(text, font, width).height;
}

const QString kLong = QStringLiteral("Samsung SSD 970 EVO Plus 2TB with a model name long enough to wrap");

} // namespace

TEST(WrappedLabel, AnswersAsAPlainLabelForEveryWidthAskedAgain)
{
    testApp();
    shell::WrappedLabel label(kLong);
    // More widths than it remembers, each asked twice, so answers are both computed and recalled.
    for (int round = 0; round < 2; ++round) {
        // 90 comes back after two other widths, and 40 both ends one round and opens the next.
        for (const int width : { 40, 90, 160, 400, 90, 1000, 40 }) {
            SCOPED_TRACE(width);
            EXPECT_EQ(label.heightForWidth(width), plainHeight(kLong, label.font(), width));
        }
    }
}

TEST(WrappedLabel, ANewTextOrFontIsLaidOutAgain)
{
    testApp();
    shell::WrappedLabel label(kLong);
    const int width = 90;
    // Asking before the change gives the label an answer for this width that would be wrong
    // afterwards.
    const int longHeight = label.heightForWidth(width);

    label.setText(QStringLiteral("short"));
    EXPECT_LT(label.heightForWidth(width), longHeight);
    EXPECT_EQ(label.heightForWidth(width), plainHeight(QStringLiteral("short"), label.font(), width));

    // The long text returns first, so the larger font alone accounts for a height above
    // longHeight.
    label.setText(kLong);
    QFont large = label.font();
    large.setPointSizeF(large.pointSizeF() * 2);
    label.setFont(large);
    EXPECT_GT(label.heightForWidth(width), longHeight);
    EXPECT_EQ(label.heightForWidth(width), plainHeight(kLong, large, width));
}

TEST(WrappedLabel, SizeHintsFollowTheTextFontAndMargins)
{
    testApp();
    shell::WrappedLabel label(QStringLiteral("short"));
    const PlainAnswers shortText = plain(QStringLiteral("short"), label.font(), 0);
    EXPECT_EQ(label.minimumSizeHint(), shortText.minimum);
    EXPECT_EQ(label.sizeHint(), shortText.hint);

    label.setText(kLong);
    const PlainAnswers longText = plain(kLong, label.font(), 0);
    EXPECT_EQ(label.minimumSizeHint(), longText.minimum);
    EXPECT_EQ(label.sizeHint(), longText.hint);
    // Shows that the two texts really differ in their hint; otherwise an outdated hint would pass
    // the comparisons above.
    EXPECT_NE(label.sizeHint(), shortText.hint);

    const QMargins margins(10, 10, 10, 10);
    label.setContentsMargins(margins);
    const PlainAnswers withMargins = plain(kLong, label.font(), 0, margins);
    EXPECT_NE(withMargins.hint, longText.hint);
    EXPECT_EQ(label.sizeHint(), withMargins.hint);
    EXPECT_EQ(label.minimumSizeHint(), withMargins.minimum);
}
