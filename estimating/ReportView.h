#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QFile;
class QPushButton;
class QTabWidget;
class QTextDocument;
class QTextEdit;
class Window;

namespace Ui {
class ReportViewClass;
}

// Shows the seven report documents of one optimisation run in tabs, each with a Print button,
// and writes them as PDF files queued for the upload. The view owns the documents it is
// given; the text views show (and edit) the documents themselves.
class ReportView : public QWidget
{
    Q_OBJECT
    Q_MOC_INCLUDE("scene/Window.h")

public:
    // The tabs in their order.
    enum Tab { GlassTab, DoorTab, HardwareTab, SummaryTab, CutListTab, MaterialTab, OverSizeTab };
    static constexpr int TabCount = 7;

    explicit ReportView(QWidget *parent = nullptr);
    ~ReportView() override;

    // The document set for `tab`, or null.
    QTextDocument *document(Tab tab) const;
    QTextEdit *textView(Tab tab) const;
    QPushButton *printButton(Tab tab) const;
    QTabWidget *tabs() const;
    QPushButton *sendButton() const;

    // The windows of the run, those that still exist.
    QList<Window *> windows() const;

    // PDF files written and waiting to be sent, oldest first; the view owns them until the
    // sending takes them.
    const QList<QFile *> &pdfQueue() const { return m_pdfQueue; }

    // Writes `document` as a Letter landscape PDF named `fileName` (made safe) in the private
    // per-user directory, replacing a file of that name, and queues it. False, with the
    // reason in `error` and nothing queued, when the file was not written.
    bool createPdf(const QTextDocument *document, const QString &fileName,
                   QString *error = nullptr);

public Q_SLOTS:
    // Each takes ownership of the document and shows it in its tab.
    void setCutList(QTextDocument *document);
    void setGlass(QTextDocument *document);
    void setDoor(QTextDocument *document);
    void setHardware(QTextDocument *document);
    void setMaterial(QTextDocument *document);
    void setSummary(QTextDocument *document);
    void setOverSize(QTextDocument *document);
    void setWindowPtrList(const QList<Window *> &windows);

private:
    void setDocument(Tab tab, QTextDocument *document);
    // Prints what the tab shows, on Letter landscape, once the print dialog is accepted.
    void printTab(Tab tab);

    std::unique_ptr<Ui::ReportViewClass> ui;
    QTextDocument *m_documents[TabCount] = {};
    QList<QPointer<Window>> m_windows;
    QList<QFile *> m_pdfQueue;
};
