#pragma once

#include <QObject>

class QPagedPaintDevice;
class QPrinter;
class QTextDocument;

// One print of a report or cost sheet: a copy of the document, printed with the toolkit's
// pagination of a text document and nothing added (no title, header, footer or frame).
class Report : public QObject
{
    Q_OBJECT

public:
    // Copies `document` now; later edits of it do not reach this print.
    explicit Report(const QTextDocument *document, QObject *parent = nullptr);
    ~Report() override;

    const QTextDocument *document() const { return m_document; }

    // Prints onto a printer or a PDF writer, its tables fitted to the page's width (TableFit).
    void print(QPagedPaintDevice *device) const;

public Q_SLOTS:
    void print(QPrinter &printer);

private:
    QTextDocument *m_document = nullptr;
};
