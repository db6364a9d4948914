#pragma once

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QBuffer;
class QLabel;
class QPdfDocument;
class QScrollArea;
class QVBoxLayout;

namespace screens {

// The pages of one PDF document, one under the other, each at most 700 wide and painted on
// white (Qt PDF renders onto a transparent background). In place of the pages it can show a
// text, such as why the document could not be made.
class PdfPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxPageWidth = 700;

    explicit PdfPreview(QWidget *parent = nullptr);
    ~PdfPreview() override;

    // False when the bytes are not a PDF that Qt PDF can read; the reason is then shown.
    bool setDocument(const QByteArray &pdf);
    void showError(const QString &text);

    int pageCount() const;
    // Each page's size in points, as the document gives it.
    QList<QSizeF> pageSizes() const;
    // The text shown in place of the pages; empty while pages are shown.
    QString errorText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The scroll area's viewport can change width without the preview doing so (when it is
    // first laid out, when a scroll bar comes or goes): the pages follow it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearPages();
    void sizePages();

    QScrollArea *m_scroll;
    QWidget *m_column;
    QVBoxLayout *m_pages;
    QLabel *m_error;
    QPdfDocument *m_document;
    QBuffer *m_bytes;
};

} // namespace screens
