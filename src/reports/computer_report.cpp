/*
 * Gathers the hardware facts and the drive facts from `api`, then prints them as a PDF. The facts
 * and the logo are read before a FlowDocument exists, so a failure in either ends the call with
 * nothing half built. The heading, subtitle, introduction and fact lines are then queued in
 * printing order, and toPdf turns the queue into pages.
 */
#include "computer_report.h"

#include "flow_document.h"
#include "report_error.h"
#include "report_fonts.h"
#include "report_texts.h"

namespace reports {

namespace {

constexpr double bodySize = 12;
constexpr Rgb grey { 0.62, 0.62, 0.62 };
const QString logoAsset = QStringLiteral("assets/Zovrek Logo pin.jpg");

ComputerFacts readComputerFacts(const ComputerFactsSource &readFacts)
{
    // An empty std::function would throw std::bad_function_call when called; testing it first
    // gives the caller a readable message.
    if (!readFacts)
        throw ReportError("The hardware facts cannot be read");
    try {
        return readFacts();
    } catch (const ReportError &) {
        // Passed on unchanged; the handler below keeps nothing but the message text of other
        // exceptions.
        throw;
    } catch (const std::exception &error) {
        throw ReportError(error.what());
    }
}

} // namespace

QByteArray generateSmart(const PageFormat &format, const CustomData &, const ComputerFactsSource &readFacts,
    const Api &api, const AssetLoader &assets)
{
    const HardwareInfo info = makeHardwareInfo(readComputerFacts(readFacts), api);
    // An empty loader counts as a missing logo, so both cases end in the same error.
    const std::optional<QByteArray> logo = assets ? assets(logoAsset) : std::nullopt;
    if (!logo)
        throw ReportError(QStringLiteral("Unable to load asset: %1").arg(logoAsset).toStdString());
    const auto picture = jpegPicture(*logo);

    const QString family = helveticaFamily(assets);
    const TextStyle body { family, bodySize, false, black };

    PageDecoration decoration;
    decoration.headerText = QStringLiteral("Computer information");
    decoration.footerText = computerReportFooter;
    decoration.style = { family, bodySize, false, grey };

    FlowDocument document(format.withBottomMargin(reportBottomMargin), decoration);

    HeadingSpec title;
    title.text = QStringLiteral("Zovrek Information");
    title.style = { family, 2 * bodySize, false, black };
    title.ruleWidth = 1;
    title.outlineLevel = 1;
    title.picture = picture;
    title.pictureBox = 50;
    title.spaceAfter = 12;
    document.addHeading(title);

    HeadingSpec subtitle;
    subtitle.text = QStringLiteral("Computer Information");
    subtitle.style = { family, 1.5 * bodySize, false, black };
    subtitle.align = Align::Center;
    subtitle.spaceAfter = 10;
    document.addHeading(subtitle);

    // The closing line break leaves an empty last line, so the gap before the facts is that line
    // plus half a centimetre.
    document.addParagraph(
        QStringLiteral(
            "Here is the list of all of the data we collect to ensure your computer is happy and healthy:\n"),
        body, Align::Justify, 0.5 * pointsPerCm);
    for (const QString &line : buildHardwareInfoText(info))
        document.addParagraph(line, body, Align::Left);
    return document.toPdf();
}

} // namespace reports
