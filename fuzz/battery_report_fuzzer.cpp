// The battery report: the report file's bytes through the strict UTF-8 decoding and the HTML
// text content, then the capacity extraction; and the extraction alone on the same bytes as
// text (the Linux report is text already). The extraction may refuse a report only with
// BatteryReportError, and a measured reading must be one the callers can store.
#include "computer/battery_report.h"
#include "computer/html_text.h"
#include "fuzz_support.h"
#include "platform/battery_report_source.h"

#include <QString>
#include <cmath>
#include <limits>

namespace {

void extract(const QString &text)
{
    BatteryReading reading;
    try {
        reading = extractBattery(text);
    } catch (const BatteryReportError &) {
        return;
    } catch (...) {
        fuzz::fail("extractBattery throws only BatteryReportError", text.toStdString());
    }
    if (reading.kind != BatteryReading::Kind::Measured)
        return;
    constexpr double storable = double(std::numeric_limits<qint64>::max() / 2);
    fuzz::require(std::isfinite(reading.designCapacity) && std::abs(reading.designCapacity) <= storable,
        "a measured design capacity fits the whole number it is stored as");
    fuzz::require(std::isfinite(reading.fullChargeCapacity), "a measured full charge capacity is a number");
    fuzz::require(double(reading.health) == std::trunc(reading.fullChargeCapacity * 100 / reading.designCapacity),
        "the health is the full charge as a truncated percentage of the design capacity");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The program reads HTML through a module beside it; the fuzzers' folder has none, so the
    // decoding and the parser it holds are called one after the other, as the module is.
    QString content;
    fuzz::noException("the report's text content", [&] {
        content = htmlTextContent(batteryReportText(platform::BatteryReport { true, bytes, false }));
    });
    extract(content);
    extract(QString::fromUtf8(bytes));
    return 0;
}
