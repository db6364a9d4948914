#include "html_text.h"

#include <gumbo.h>
#include <string>

namespace {

void appendText(const GumboNode *node, std::string &text)
{
    switch (node->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
        text += node->v.text.text;
        break;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
        for (unsigned int i = 0; i < node->v.element.children.length; ++i)
            appendText(static_cast<const GumboNode *>(node->v.element.children.data[i]), text);
        break;
    default:
        break;
    }
}

} // namespace

QString htmlTextContent(const QString &html)
{
    // gumbo reads UTF-8 only: the caller has already decoded the file, so encode back.
    const QByteArray utf8 = html.toUtf8();
    // Each parse error that gumbo records holds a copy of the open-element stack: unclosed tags
    // cost memory quadratic in their number (over a gigabyte for 64 KB of "<div>"). Nothing
    // here reads the errors, and the tree is the same without them.
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput *output = gumbo_parse_with_options(&options, utf8.constData(), static_cast<size_t>(utf8.size()));
    std::string text;
    appendText(output->root, text);
    gumbo_destroy_output(&options, output);
    return QString::fromStdString(text);
}
