/*
 * Shows a PDF as a scrolling column of pages, or an error text in its place. setDocument() loads
 * the bytes through m_bytes into m_document and adds one PageView per page; sizePages() gives them
 * a common width, and they render themselves when painted. The page widgets use the document
 * without owning it, so they are deleted before it is closed or loaded again.
 */
#include "pdf_preview.h"

#include <QBuffer>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace screens {

namespace {

// Used for the margins, for the space between pages and in sizePages(), which takes both side
// margins off the width.
constexpr int kGap = 12;

// One page, rendered when it is first drawn at its current size, so a long report does
// not render pages nobody scrolls to.
class PageView : public QWidget {
public:
    // The document is only borrowed and must outlive the page widget.
    PageView(QPdfDocument *document, int page)
        : m_document(document)
        , m_page(page)
    {
        setObjectName(QStringLiteral("previewPage"));
    }

    QSizeF pointSize() const { return m_document->pagePointSize(m_page); }

    void fitWidth(int width)
    {
        const QSizeF points = pointSize();
        // Keeps the page's proportions: at a width of 800, a page of 595 x 842 points gets a
        // height of 1132. A page without a width becomes a square, which avoids dividing by zero.
        const int height = points.width() > 0 ? int(std::lround(width * points.height() / points.width())) : width;
        setFixedSize(width, height);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Compared in device pixels, so the page is rendered again after a resize or on a screen
        // with another ratio. At a ratio of 2, a widget of 400 x 566 needs 800 x 1132 pixels.
        const QSize pixels = size() * devicePixelRatioF();
        if (m_rendered.size() != pixels) {
            QImage page(pixels, QImage::Format_ARGB32_Premultiplied);
            page.fill(Qt::white);
            QPainter onWhite(&page);
            onWhite.drawImage(0, 0, m_document->render(m_page, pixels));
            onWhite.end();
            m_rendered = page;
            // Tells the painter that the picture is in device pixels, so it covers the widget
            // exactly and is not drawn too large.
            m_rendered.setDevicePixelRatio(devicePixelRatioF());
        }
        QPainter painter(this);
        painter.drawImage(0, 0, m_rendered);
    }

private:
    QPdfDocument *m_document;
    int m_page;
    QImage m_rendered;
};

} // namespace

// m_pages is built on m_column, so m_column has to be declared before it in the class.
PdfPreview::PdfPreview(QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_column(new QWidget)
    , m_pages(new QVBoxLayout(m_column))
    , m_error(new QLabel(this))
    , m_document(new QPdfDocument(this))
    , m_bytes(new QBuffer(this))
{
    setObjectName(QStringLiteral("pdfPreview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_pages->setContentsMargins(kGap, kGap, kGap, kGap);
    m_pages->setSpacing(kGap);
    m_pages->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setWidget(m_column);
    // The viewport also changes width when the vertical scroll bar comes or goes, and
    // resizeEvent() of this widget does not see that.
    m_scroll->viewport()->installEventFilter(this);
    layout->addWidget(m_scroll);

    m_error->setObjectName(QStringLiteral("previewError"));
    // Plain text, so that characters that look like markup are shown as they are.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(m_error);
    m_error->hide();
}

PdfPreview::~PdfPreview()
{
    // The pages paint from the document; they go before it does.
    clearPages();
    m_document->close();
}

bool PdfPreview::setDocument(const QByteArray &pdf)
{
    clearPages();
    m_document->close();
    // QBuffer ignores setData() while it is open, so it is closed first. It then keeps the bytes
    // for pages that are rendered later.
    m_bytes->close();
    m_bytes->setData(pdf);
    m_bytes->open(QIODevice::ReadOnly);
    m_document->load(m_bytes);
    if (m_document->status() != QPdfDocument::Status::Ready || m_document->pageCount() == 0) {
        showError(tr("The document could not be shown."));
        return false;
    }
    for (int page = 0; page < m_document->pageCount(); ++page)
        m_pages->addWidget(new PageView(m_document, page));
    sizePages();
    m_error->clear();
    m_error->hide();
    m_scroll->show();
    return true;
}

// Removes the pages as well, so pageCount() is 0 and pageSizes() is empty while an error shows.
void PdfPreview::showError(const QString &text)
{
    clearPages();
    m_scroll->hide();
    m_error->setText(text);
    m_error->show();
}

int PdfPreview::pageCount() const
{
    return m_pages->count();
}

QList<QSizeF> PdfPreview::pageSizes() const
{
    QList<QSizeF> sizes;
    // The cast holds because setDocument() puts nothing but PageView widgets into this layout.
    for (int i = 0; i < m_pages->count(); ++i)
        sizes.append(static_cast<PageView *>(m_pages->itemAt(i)->widget())->pointSize());
    return sizes;
}

QString PdfPreview::errorText() const
{
    // isHidden() asks only about the label itself, so the text is also returned while the preview
    // is not on the screen yet.
    return m_error->isHidden() ? QString() : m_error->text();
}

void PdfPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sizePages();
}

bool PdfPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: the event is passed on, so the viewport still handles its own resize.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        sizePages();
    return QWidget::eventFilter(watched, event);
}

void PdfPreview::clearPages()
{
    while (QLayoutItem *item = m_pages->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void PdfPreview::sizePages()
{
    const int available = m_scroll->viewport()->width() - 2 * kGap;
    // A viewport 300 wide leaves 276 for the page, or kMaxPageWidth if that is less. One of 20
    // would leave -4, which is raised to 1.
    const int width = std::clamp(available, 1, kMaxPageWidth);
    for (int i = 0; i < m_pages->count(); ++i)
        static_cast<PageView *>(m_pages->itemAt(i)->widget())->fitWidth(width);
}

} // namespace screens
