#include "estimating/Report.h"

#include <QPrinter>
#include <QTextDocument>

Report::Report(const QTextDocument *document, QObject *parent)
    : QObject(parent)
    , m_document(document ? document->clone(this) : new QTextDocument(this))
{
}

Report::~Report() = default;

void Report::print(QPagedPaintDevice *device) const
{
    if (device)
        m_document->print(device);
}

void Report::print(QPrinter &printer)
{
    print(static_cast<QPagedPaintDevice *>(&printer));
}
