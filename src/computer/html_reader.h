#pragma once

#include <QString>

// htmlTextContent (html_text.h) through the module that holds it ("libzovrek_html_module.so"
// beside the program), loaded on first use: only powercfg's battery report is HTML, so the
// parser stays out of every process that never reads one. Throws BatteryReportError when
// the module cannot be loaded.
QString readHtmlTextContent(const QString &html);
