/*
 * Prints one section per drive into a PDF: a heading, the verdict, an optional self-test line, and
 * then either the attribute table or the reason there is none. The shorter overload forwards to
 * the longer one with an empty list of self-test lines. Sections are queued on a FlowDocument in
 * the order of data.drives, and page breaks are settled when toPdf runs.
 */
#include "drive_report.h"

#include "flow_document.h"
#include "report_fonts.h"
#include "report_texts.h"

namespace reports {

namespace {

constexpr double bodySize = 12;
constexpr Rgb grey { 0.62, 0.62, 0.62 };

// The first row holds the titles, which addTable styles as the header. The names decide how many
// rows follow: with 20 names and 18 values, rows 19 and 20 are printed with a blank current value.
QList<QStringList> attributeRows(const DriveData &drive)
{
    QList<QStringList> rows { { QStringLiteral("No"), QStringLiteral("Id"), QStringLiteral("Attribute Name"),
        QStringLiteral("Current Value"), QStringLiteral(" Worst Value"), QStringLiteral("Threshold"),
        QStringLiteral("Raw Value") } };
    // The columns come from one library call and should match; a short one prints blanks
    // rather than reading past its end.
    const auto number = [](const QList<int> &column, qsizetype i) {
        return i < column.size() ? QString::number(column[i]) : QString();
    };
    for (qsizetype i = 0; i < drive.attributeNames.size(); ++i) {
        rows.append({ QString::number(i + 1), number(drive.ids, i), drive.attributeNames[i], number(drive.values, i),
            number(drive.worstValues, i), number(drive.thresholds, i),
            i < drive.rawValues.size() ? drive.rawValues[i] : QString() });
    }
    return rows;
}

} // namespace

// With an empty list the index test in the loop below fails for each drive, so no self-test line
// is printed.
QByteArray generateDocument(const PageFormat &format, const CustomData &data, const AssetLoader &assets)
{
    return generateDocument(format, data, QStringList(), assets);
}

QByteArray generateDocument(
    const PageFormat &format, const CustomData &data, const QStringList &selfTestLines, const AssetLoader &assets)
{
    const QString family = openSansFamily(assets);

    PageDecoration decoration;
    decoration.headerText = QStringLiteral("Information We Collect");
    decoration.footerText = driveReportFooter;
    decoration.style = { family, bodySize, false, grey };

    FlowDocument document(format.withBottomMargin(reportBottomMargin), decoration);

    HeadingSpec title;
    title.text = QStringLiteral("Zovrek version ") + reportVersion();
    title.style = { family, 2 * bodySize, false, black };
    title.ruleWidth = 1;
    title.outlineLevel = 1;
    title.spaceAfter = 10;
    document.addHeading(title);

    // Stays false past drives without a table: if the first drive has no data and the second has,
    // the note stands under the second drive's table.
    bool explained = false;
    for (qsizetype index = 0; index < data.drives.size(); ++index) {
        const DriveData &drive = data.drives.at(index);
        HeadingSpec heading;
        heading.text = QStringLiteral("Drive: ") + drive.description;
        heading.style = { family, 18, true, black };
        heading.ruleWidth = 0.2;
        heading.outlineLevel = 2;
        heading.spaceBefore = 14;
        heading.spaceAfter = 8;
        document.addHeading(heading);
        // The drive's own verdict sits between its heading and its table and stays with both.
        document.addParagraph(verdictLine(drive.verdict), { family, bodySize, false, black }, Align::Left, 6, true);
        // A list shorter than data.drives is allowed; the drives past its end simply get no such
        // line.
        if (index < selfTestLines.size())
            document.addParagraph(selfTestLines.at(index), { family, bodySize, false, black }, Align::Left, 6, true);

        if (!drive.hasSmartData()) {
            // No attribute table to show, and no health that could be read as full.
            document.addParagraph(kNoSmartDataText + QStringLiteral(": ") + drive.noDataReason,
                { family, bodySize, false, black }, Align::Left, 8);
            continue;
        }

        TableSpec table;
        table.rows = attributeRows(drive);
        // One weight per cell of attributeRows, seven in all. The number of weights sets the
        // number of columns, so a cell added there needs a weight here or it is not drawn.
        table.columnWeights = { 1, 1, 4, 2, 2, 2, 3 };
        table.headerStyle = { family, 0.8 * bodySize, true, black };
        table.cellStyle = { family, 0.8 * bodySize, false, black };
        table.padding = 5;
        document.addTable(table);
        if (!explained) {
            // Said once, under the first table: the cells are the library's, not decimal counts.
            document.addParagraph(
                QStringLiteral("Raw values are hexadecimal; NVMe temperatures in the tables are in kelvin."),
                { family, 0.8 * bodySize, false, grey }, Align::Left, 8);
            explained = true;
        }
    }
    return document.toPdf();
}

} // namespace reports
