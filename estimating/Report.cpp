#include "estimating/Report.h"

#include "estimating/PageHeadings.h"
#include "estimating/TableFit.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPrinter>
#include <QScreen>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>

#include <climits>
#include <memory>

namespace {

// The resolution the toolkit lays a document out for before it scales it to a printer.
qreal layoutDpi()
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return qRound(screen->logicalDotsPerInchY());
    return 100;
}

bool isPaginated(const QTextDocument &document)
{
    const QSizeF page = document.pageSize();
    return page.isValid() && !page.isNull() && page.height() != INT_MAX;
}

// Lays the copy out as the toolkit will print it, in pages of the device with 2 cm margins,
// so that no table row is left across a page break; then leaves it as it was, for the toolkit
// to lay out the same way again as it prints.
void keepRowsOnPages(QTextDocument *document, QPagedPaintDevice *device, qreal dpi)
{
    QTextFrame *root = document->rootFrame();
    const QTextFrameFormat plain = root->frameFormat();
    const QSizeF pageSize = document->pageSize();
    const int margin = int(2 / 2.54 * dpi);
    QTextFrameFormat paged = plain;
    paged.setLeftMargin(margin);
    paged.setRightMargin(margin);
    paged.setTopMargin(margin);
    paged.setBottomMargin(margin);
    root->setFrameFormat(paged);
    document->documentLayout()->setPaintDevice(device);
    document->setPageSize(QSizeF(device->width(), device->height()));
    PageHeadings::keepRowsOnPages(document);
    document->setPageSize(pageSize);
    document->documentLayout()->setPaintDevice(nullptr);
    root->setFrameFormat(plain);
}

} // namespace

Report::Report(const QTextDocument *document, QObject *parent)
    : QObject(parent)
    , m_document(document ? document->clone(this) : new QTextDocument(this))
{
    // A report view lays its documents out without wrapping; paper wraps as a document does.
    QTextOption option = m_document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_document->setDefaultTextOption(option);
}

Report::~Report() = default;

void Report::print(QPagedPaintDevice *device) const
{
    if (!device)
        return;
    if (isPaginated(*m_document)) {
        m_document->print(device);
        return;
    }
    // The toolkit gives a page without margins 2 mm before it prints; given here already, the
    // tables are fitted to the width it will lay the document out in: the page less 2 cm at
    // either side.
    if (device->pageLayout().margins(QPageLayout::Millimeter).isNull())
        device->setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    const qreal dpi = layoutDpi();
    const qreal scale = device->logicalDpiY() / dpi;
    const qreal margin = int(2 / 2.54 * dpi) * scale;
    const std::unique_ptr<QTextDocument> fitted(m_document->clone());
    TableFit(device, scale).fitDocument(fitted.get(), device->width() - 2 * margin);
    PageHeadings::repeatOnEveryPage(fitted.get());
    keepRowsOnPages(fitted.get(), device, dpi);
    fitted->print(device);
}

void Report::print(QPrinter &printer)
{
    print(static_cast<QPagedPaintDevice *>(&printer));
}
