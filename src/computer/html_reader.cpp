/*
 * Passes the HTML to a parser entry looked up by name in a separate module, and reports a failed
 * lookup as the battery report's own error type.
 */
#include "html_reader.h"

#include "battery_report.h"
#include "platform/program_module.h"

#include <stdexcept>

QString readHtmlTextContent(const QString &html)
{
    using TextContent = void (*)(const QString *, QString *);
    TextContent textContent = nullptr;
    try {
        textContent = reinterpret_cast<TextContent>(
            platform::programModuleEntry(QStringLiteral("zovrek_html_module"), "zovrekHtmlTextContent"));
    } catch (const std::exception &error) {
        throw BatteryReportError(std::string("the HTML reader could not be loaded: ") + error.what());
    }
    QString text;
    // Both strings stay owned here; the entry assigns its result through the second pointer.
    textContent(&html, &text);
    return text;
}
