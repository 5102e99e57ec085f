#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <future>
#include <memory>
#include <vector>

class QFile;
class QProgressDialog;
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

    // The folder in the private directory where a send puts the files of its report set, each
    // type in a folder of its own; emptied at the start and the end of every send.
    static QString sendFolder(QString *error = nullptr);
    // The progress dialog of the send that is running, or null.
    QProgressDialog *progressDialog() const { return m_progress.get(); }
    // The upload names the windows' drawings get in a send, in the order of the windows:
    // the file name of each window id, a repeat or an empty one made unique by "-2", "-3"...
    static QStringList drawingNames(const QStringList &windowIds);

    // The two halves of a send, which the button runs one after the other. beginSend shows
    // the progress dialog and makes and queues the files of the set; false when the send
    // already ended (Cancel, or a file that could not be written). finishSend asks for the
    // report id, uploads the queue and ends the send.
    bool beginSend();
    void finishSend();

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

private Q_SLOTS:
    // Sends the report set: the seven reports, then a drawing of every window of the run,
    // under a new report id.
    void on_sendReportsBtn_clicked();
    // Sends the first queued file and removes it; false when it was not saved.
    bool sendReport();

private:
    enum class Made { All, Cancelled, Failed };
    Made makeReportSet(const QString &folder);
    bool requestReportId();
    // Ends a send: the queue's files go, the dialog closes.
    void endSend();
    void advanceProgress();
    // While the files go: the file and the count in the dialog, with one pass of events, at
    // most every sendShownMs (a repaint for each file costs about as much as its upload).
    void showSending(const QString &fileName);
    static constexpr int sendShownMs = 100;
    // `reason` (when given) gets why it failed, without the path.
    bool writePdf(const QTextDocument *document, const QString &path, QString *error,
                  QString *reason = nullptr);
    void setDocument(Tab tab, QTextDocument *document);
    // Prints what the tab shows, on Letter landscape, once the print dialog is accepted.
    void printTab(Tab tab);

    std::unique_ptr<Ui::ReportViewClass> ui;
    QTextDocument *m_documents[TabCount] = {};
    QList<QPointer<Window>> m_windows;
    QList<QFile *> m_pdfQueue;
    // "Reports" or "Drawings" for each queued file of a send.
    QStringList m_types;
    QString m_reportId;
    std::unique_ptr<QProgressDialog> m_progress;
    QElapsedTimer m_sendShown; // since the dialog last showed the send, invalid before
    int m_stepsUnshown = 0;    // files sent since
    std::vector<std::future<bool>> m_removals; // of the files sent
};
