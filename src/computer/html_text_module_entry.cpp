// The HTML reader's entry, looked up by name the first time a battery report in HTML is read:
// the parser (gumbo) is loaded with it, not at every start.
#include "html_text.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT void zovrekHtmlTextContent(const QString *html, QString *text)
{
    *text = htmlTextContent(*html);
}
