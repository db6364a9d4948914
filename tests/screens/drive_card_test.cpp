/*
 * Builds drive cards from hand-written DriveCardData and checks what a user would see: heart,
 * percentage, hover texts, failing mark, labels and the issues dialog. Child widgets are found by
 * object name, so those names are part of what the tests hold fixed. The health cases run from one
 * table through a parameterized fixture, and the remaining widget tests build their own cards. Two
 * plain functions, temperatureText() and issuesText(), are checked directly without a widget.
 */
#include "history/history_writer.h"
#include "qt_test_app.h"
#include "screens/drive_card.h"
#include "shell/elided_label.h"
#include "shell/message_dialog.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <ostream>

using namespace screens;

namespace {

// Serves as the issues text of the cards here and also as the expected hover of a full-health
// drive that is not an Nvme SSD, so changing it moves input and expectation together.
const QString kIssues = QStringLiteral("No issues found");

// The type and health go in, the rest is expected back. The percentage text is kept apart from the
// health because it is rounded: 99.6 shows as 100% and still opens the issues dialog.
struct CardCase {
    const char *type;
    double health;
    Heart heart;
    HeartColor color;
    QString hoverText;
    bool opensIssues;
    const char *shown;
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of CardCase. A failing case is then reported as, for example, HDD at 95.
void PrintTo(const CardCase &c, std::ostream *out)
{
    *out << c.type << " at " << c.health;
}

class DriveCardStates : public testing::TestWithParam<CardCase> { };

TEST_P(DriveCardStates, HeartHoverAndClick)
{
    const CardCase &c = GetParam();
    testApp();
    DriveCardData data { "0", "Model", "500 GB", "C:", QString::fromUtf8(c.type), c.health, kIssues, "35" };
    DriveCard card(data);
    EXPECT_EQ(card.look(), (HealthLook { c.heart, c.color, c.hoverText, c.opensIssues }));

    auto *health = card.findChild<QToolButton *>(QStringLiteral("healthButton"));
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(health->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(health->toolTip(), c.hoverText);
    // The icon is drawn in the heart's colour: a point inside the left lobe carries it.
    const QImage icon = health->icon().pixmap(QSize(24, 24), 1.0).toImage();
    // The pixmap was asked for at a pixel ratio of 1, so the point counts in the 24 by 24 grid.
    // QColor::rgb() reports full opacity, which leaves only the colour channels to compare.
    EXPECT_EQ(icon.pixelColor(6, 9).rgb(), heartColor(c.color).rgb());

    health->click();
    // The click runs its slot before returning, so the dialog has to be a child of the card
    // already, and opening it must not block.
    auto *dialog = card.findChild<shell::MessageDialog *>();
    EXPECT_EQ(dialog != nullptr, c.opensIssues);
    if (dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Drive Health Issues"));
        EXPECT_EQ(dialog->buttonTexts(), QStringList { "Close" });
        // The drive's own verdict on the first line (unknown here), then the text as it was.
        EXPECT_TRUE(dialog->text().startsWith(
            QStringLiteral("Drive's own verdict: not reported\nThe ") + c.type + " drive is at "));
        dialog->press(QStringLiteral("Close"));
        // The pointer is read once more after the press, so closing may hide the dialog at once
        // but not destroy it inside press().
        EXPECT_FALSE(dialog->isVisible());
    }
}

const QString kSome = kIssuesHoverText;
const QString kNvmeFine = QStringLiteral("There is some issues with your drive.");

// An Nvme SSD is green above 90, yellow above 80 and up to 90, and red from 80 down; the other
// types turn red at anything below 100. The unrounded health decides: a Sata SSD at 99.6 reads
// 100% beside a broken red heart, and 90.5 reads 91% while 90.0 already falls into the yellow
// band.
INSTANTIATE_TEST_SUITE_P(Table, DriveCardStates,
    testing::Values(CardCase { "Nvme SSD", 100.0, Heart::Filled, HeartColor::Green, kNvmeFine, false, "100%" },
        CardCase { "Nvme SSD", 99.6, Heart::Filled, HeartColor::Green, kSome, true, "100%" },
        CardCase { "Nvme SSD", 95.0, Heart::Filled, HeartColor::Green, kSome, true, "95%" },
        CardCase { "Nvme SSD", 90.5, Heart::Filled, HeartColor::Green, kSome, true, "91%" },
        CardCase { "Nvme SSD", 90.0, Heart::Broken, HeartColor::Yellow, kSome, true, "90%" },
        CardCase { "Nvme SSD", 80.5, Heart::Broken, HeartColor::Yellow, kSome, true, "81%" },
        CardCase { "Nvme SSD", 80.0, Heart::Broken, HeartColor::Red, kSome, true, "80%" },
        CardCase { "Nvme SSD", 12.0, Heart::Broken, HeartColor::Red, kSome, true, "12%" },
        CardCase { "Sata SSD", 100.0, Heart::Filled, HeartColor::Green, kIssues, false, "100%" },
        CardCase { "Sata SSD", 99.6, Heart::Broken, HeartColor::Red, kSome, true, "100%" },
        CardCase { "HDD", 100.0, Heart::Filled, HeartColor::Green, kIssues, false, "100%" },
        CardCase { "HDD", 95.0, Heart::Broken, HeartColor::Red, kSome, true, "95%" },
        CardCase { "SSD", 100.0, Heart::Filled, HeartColor::Green, kIssues, false, "100%" },
        CardCase { "SSD", 60.0, Heart::Broken, HeartColor::Red, kSome, true, "60%" },
        CardCase { "Unknown", 100.0, Heart::Filled, HeartColor::Green, kIssues, false, "100%" },
        CardCase { "Unknown", 87.5, Heart::Broken, HeartColor::Red, kSome, true, "88%" }));

TEST(DriveCard, AFailingDriveCarriesAMarkWithItsVerdictLine)
{
    testApp();
    DriveVerdict failing;
    failing.assessment = DriveVerdict::Assessment::Failed;
    failing.failing = QStringList { QStringLiteral("Reallocated Sectors Count") };
    DriveVerdict passed;
    passed.assessment = DriveVerdict::Assessment::Passed;
    // A drive that says it passes while an attribute fails now is failing all the same.
    DriveVerdict attributeOnly;
    attributeOnly.assessment = DriveVerdict::Assessment::Passed;
    attributeOnly.failing = QStringList { QStringLiteral("Spin Retry Count") };
    const struct {
        DriveVerdict verdict;
        const char *hover; // nullptr: no mark
    } cases[] = {
        { failing, "Drive's own verdict: FAILED (failing now: Reallocated Sectors Count)" },
        { attributeOnly, "Drive's own verdict: passed (failing now: Spin Retry Count)" },
        { passed, nullptr },
        { DriveVerdict {}, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hover ? c.hover : "no mark");
        // An HDD at 1.0 is below 100, so each case opens the issues dialog, with or without the
        // mark.
        DriveCard card({ "0", "Model", "500 GB", "C:", "HDD", 1.0, kIssues, "35", c.verdict });
        auto *mark = card.findChild<QLabel *>(QStringLiteral("failingMark"));
        ASSERT_EQ(mark != nullptr, c.hover != nullptr);
        if (mark) {
            EXPECT_EQ(mark->text(), kFailingMarkText);
            EXPECT_EQ(mark->toolTip(), QString::fromUtf8(c.hover));
        }
        card.findChild<QToolButton *>(QStringLiteral("healthButton"))->click();
        auto *dialog = card.findChild<shell::MessageDialog *>();
        ASSERT_NE(dialog, nullptr);
        // verdictLine() supplies the expected first line, so this checks where the line stands
        // rather than its wording.
        EXPECT_EQ(dialog->text(),
            verdictLine(c.verdict) + QStringLiteral("\nThe HDD drive is at 1.0%\nThe drive Temperature is 35°\n")
                + kIssues);
        dialog->press(QStringLiteral("Close"));
    }
}

TEST(DriveCard, LeftCellNamesTheDrive)
{
    testApp();
    DriveCard card({ "1", "Samsung SSD 860 EVO", "500 GB", "unformatted or raw", "Sata SSD", 100.0, kIssues, "" });
    EXPECT_EQ(card.findChild<QLabel *>(QStringLiteral("modelLabel"))->text(), QStringLiteral("Samsung SSD 860 EVO"));
    EXPECT_TRUE(card.findChild<QLabel *>(QStringLiteral("modelLabel"))->font().bold());
    EXPECT_EQ(card.findChild<QLabel *>(QStringLiteral("lettersLabel"))->text(),
        QStringLiteral("DriveLetter:unformatted or raw"));
    bool hoverFound = false;
    for (QWidget *child : card.findChildren<QWidget *>())
        hoverFound |= child->toolTip() == QStringLiteral("Logical Disk: 1\nSize: 500 GB");
    EXPECT_TRUE(hoverFound);
    EXPECT_EQ(card.findChild<QLabel *>(QStringLiteral("temperatureLabel"))->text(), QString());
}

// In the window's width, at scale 1 and with text half as large again, a 40-character model
// name stays on one line with the whole name on hover, and the History button lies inside the
// card's visible rectangle: nothing in the card scrolls.
TEST(DriveCard, EveryControlIsVisibleWithALongNameAtEveryScale)
{
    testApp();
    QTemporaryDir folder;
    history::HistoryWriter writer(folder.filePath(QStringLiteral("History.db")));
    const QString name = QStringLiteral("Western Digital WD Blue SN570 NVMe 1TB X"); // 40 characters
    ASSERT_EQ(name.size(), 40);
    const QFont usual = QApplication::font();
    // Each size is taken from the saved font, so the factors do not build on each other. The
    // product needs a font set in points, as pointSizeF() gives -1 for one set in pixels.
    for (const double scale : { 1.0, 1.5 }) {
        SCOPED_TRACE(scale);
        QFont font = usual;
        font.setPointSizeF(usual.pointSizeF() * scale);
        QApplication::setFont(font);
        DriveCardData data { "0", name, "1000 GB", "/ /home /boot/efi", "Nvme SSD", 100.0, kIssues, "35" };
        data.historyKey = QStringLiteral("key");
        QWidget window;
        window.resize(376, 200);
        auto *card = new DriveCard(data, &window, &writer);
        card->setGeometry(8, 8, 360, DriveCard::kHeight);
        window.show();
        // Layout and eliding depend on the shown size, so pending events run before the button and
        // the label are measured.
        QApplication::processEvents();

        EXPECT_TRUE(card->findChildren<QAbstractScrollArea *>().isEmpty());
        auto *button = card->findChild<QToolButton *>(QStringLiteral("historyButton"));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        // mapTo() turns the button's own corner into card coordinates, so the check holds however
        // deeply the button is nested.
        const QRect shown(button->mapTo(card, QPoint(0, 0)), button->size());
        EXPECT_TRUE(card->rect().contains(shown)) << "the button lies outside the card";
        auto *model = card->findChild<shell::ElidedLabel *>(QStringLiteral("modelLabel"));
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->text(), name);
        EXPECT_TRUE(model->isElided());
        EXPECT_EQ(model->toolTip(), name);
        EXPECT_TRUE(model->shownText().endsWith(QChar(0x2026)));
    }
    QApplication::setFont(usual);
}

TEST(DriveCard, TemperatureOnlyAsAWholeNumberAboveZero)
{
    const struct {
        const char *text;
        const char *shown;
    } cases[]
        = { { "35", "35°" }, { "1", "1°" }, { "0", "" }, { "-5", "" }, { "", "" }, { "35.5", "" }, { "hot", "" } };
    for (const auto &c : cases)
        EXPECT_EQ(temperatureText(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
}

TEST(DriveCard, IssuesTextGivesTheUnroundedHealth)
{
    EXPECT_EQ(issuesText("Sata SSD", 87.5, "35", "Reallocated sectors"),
        QStringLiteral("The Sata SSD drive is at 87.5%\nThe drive Temperature is 35°\nReallocated sectors"));
    // Unlike temperatureText(), which drops the sign with the number, an empty temperature leaves
    // a bare degree sign here. The health keeps one decimal even when whole, as in 100.0%.
    EXPECT_EQ(issuesText("HDD", 100.0, "", "fine"),
        QStringLiteral("The HDD drive is at 100.0%\nThe drive Temperature is °\nfine"));
}

} // namespace
