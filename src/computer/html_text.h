#pragma once

#include <QString>

// The text content of the document's "html" element, as a browser gives it: every text
// node in document order, concatenated without separators (comments left out).
QString htmlTextContent(const QString &html);
