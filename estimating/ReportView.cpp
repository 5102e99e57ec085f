#include "estimating/ReportView.h"

#include "core/CheckedFile.h"
#include "core/Dialogs.h"
#include "core/Messages.h"
#include "core/PrivateFiles.h"
#include "core/WaitProgress.h"
#include "estimating/Report.h"
#include "scene/Window.h"
#include "service/HttpReply.h"
#include "service/HttpsSender.h"
#include "service/Job.h"
#include "service/NetworkFailure.h"
#include "service/PostHeader.h"
#include "service/ReportRequests.h"
#include "service/Session.h"
#include "ui_ReportView.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>

#include <future>
#include <utility>

namespace {

const QString reportsType = QStringLiteral("Reports");
const QString drawingsType = QStringLiteral("Drawings");
const QString sendTitle = QStringLiteral("Communication Error");

// The reports of a set in sending order: tab, file name, progress label.
struct SetReport
{
    ReportView::Tab tab;
    const char *fileName;
    const char *label;
};

const SetReport setReports[] = {
    {ReportView::GlassTab, "GlassList.pdf", "Creating GlassList.pdf"},
    {ReportView::SummaryTab, "Summary.pdf", "Creating Summary.pdf"},
    {ReportView::CutListTab, "CutList.pdf", "Creating Cutlist.pdf"},
    {ReportView::OverSizeTab, "OverSizeStock.pdf", "Creating OverSizeStock.pdf"},
    {ReportView::HardwareTab, "Hardware.pdf", "Creating Hardware.pdf"},
    {ReportView::MaterialTab, "Material.pdf", "Creating Material.pdf"},
    {ReportView::DoorTab, "DoorVent.pdf", "Creating DoorVent.pdf"},
};

const QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// An empty folder for the owner alone, made or emptied; false when something else stands
// there or it cannot be made.
bool emptyOwnerFolder(const QString &path, QString *reason)
{
    const QFileInfo info(path);
    QDir dir(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()) ||
        (info.exists() && !dir.removeRecursively()) || !QDir().mkdir(path) ||
        !QFile::setPermissions(path, ownerOnly)) {
        *reason = QStringLiteral("the folder %1 cannot be made").arg(path);
        return false;
    }
    return true;
}

// An id the server handed out: 1 to 18 digits, with at most one line break after them.
bool isReportId(const QByteArray &text)
{
    static const QRegularExpression id(QStringLiteral("^[0-9]{1,18}(\\r?\\n)?\\z"));
    return id.match(QString::fromLatin1(text)).hasMatch();
}

} // namespace

ReportView::ReportView(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ReportViewClass>())
{
    ui->setupUi(this);
    ui->reports->setCurrentIndex(DoorTab);
    for (int tab = 0; tab < TabCount; ++tab) {
        // A cell keeps its lines as the report writes them: a column is as wide as its text
        // and the view scrolls sideways, rather than breaking a part number at a hyphen or a
        // word anywhere.
        textView(Tab(tab))->setWordWrapMode(QTextOption::NoWrap);
        connect(printButton(Tab(tab)), &QPushButton::clicked, this,
                [this, tab] { printTab(Tab(tab)); });
    }
}

ReportView::~ReportView()
{
    // Gone in the middle of a send: the send's cursor goes with it.
    if (m_progress)
        QGuiApplication::restoreOverrideCursor();
}

QTextDocument *ReportView::document(Tab tab) const
{
    return m_documents[tab];
}

QTextEdit *ReportView::textView(Tab tab) const
{
    QTextEdit *const views[TabCount] = {ui->glassRpt,   ui->doorRpt,    ui->aluminumRpt,
                                        ui->summaryRpt, ui->cutlistRpt, ui->hardwareRpt,
                                        ui->overSizeRpt};
    return views[tab];
}

QPushButton *ReportView::printButton(Tab tab) const
{
    QPushButton *const buttons[TabCount] = {ui->printGlass,   ui->doorPrint,    ui->printAluminum,
                                            ui->printSummary, ui->printCutList, ui->hardwarePrint,
                                            ui->overSizePrint};
    return buttons[tab];
}

QTabWidget *ReportView::tabs() const
{
    return ui->reports;
}

QPushButton *ReportView::sendButton() const
{
    return ui->sendReportsBtn;
}

QList<Window *> ReportView::windows() const
{
    QList<Window *> alive;
    for (const QPointer<Window> &window : m_windows) {
        if (window)
            alive.append(window);
    }
    return alive;
}

void ReportView::setCutList(QTextDocument *document)
{
    setDocument(CutListTab, document);
}

void ReportView::setGlass(QTextDocument *document)
{
    setDocument(GlassTab, document);
}

void ReportView::setDoor(QTextDocument *document)
{
    setDocument(DoorTab, document);
}

void ReportView::setHardware(QTextDocument *document)
{
    setDocument(HardwareTab, document);
}

void ReportView::setMaterial(QTextDocument *document)
{
    setDocument(MaterialTab, document);
}

void ReportView::setSummary(QTextDocument *document)
{
    setDocument(SummaryTab, document);
}

void ReportView::setOverSize(QTextDocument *document)
{
    setDocument(OverSizeTab, document);
}

void ReportView::setWindowPtrList(const QList<Window *> &windows)
{
    m_windows.clear();
    for (Window *window : windows)
        m_windows.append(window);
}

void ReportView::setDocument(Tab tab, QTextDocument *document)
{
    if (!document || document == m_documents[tab])
        return;
    QTextDocument *previous = m_documents[tab];
    // A child of the view: deleted after the text views, which were made first.
    document->setParent(this);
    textView(tab)->setDocument(document);
    m_documents[tab] = document;
    delete previous;
}

void ReportView::printTab(Tab tab)
{
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer);
    if (Dialogs::exec(&dialog) != QDialog::Accepted)
        return;
    Report report(textView(tab)->document());
    report.print(printer);
}

bool ReportView::createPdf(const QTextDocument *document, const QString &fileName, QString *error)
{
    QString dirError;
    const QString directory = privateDirectory(&dirError);
    if (directory.isEmpty()) {
        if (error)
            *error = dirError;
        return false;
    }
    const QString path = directory + QLatin1Char('/') + safeFileName(fileName);
    if (!writePdf(document, path, error))
        return false;
    m_pdfQueue.append(new QFile(path, this));
    return true;
}

bool ReportView::writePdf(const QTextDocument *document, const QString &path, QString *error,
                          QString *reason)
{
    const auto failed = [error, reason](const QString &text, const QString &why) {
        if (error)
            *error = text;
        if (reason)
            *reason = why;
        return false;
    };
    if (!document)
        return failed(tr("There is no report to write."), tr("there is no report"));
    // Made in memory and written whole: the PDF writer does not say when the disk fails it,
    // and a cut-short report must not be sent.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("framor"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                                         QMarginsF(0, 0, 0, 0)));
        const QScreen *screen = QGuiApplication::primaryScreen();
        writer.setResolution(screen ? qRound(screen->logicalDotsPerInch()) : 96);
        Report report(document);
        report.print(&writer);
    }
    if (pdf.isEmpty())
        return failed(tr("Nothing was written to %1.").arg(path), tr("nothing was written"));
    QString writeError;
    QString why;
    if (!writeFileChecked(path, pdf, &writeError, FileAccess::OwnerOnly, &why))
        return failed(writeError, why);
    return true;
}

QString ReportView::sendFolder(QString *error)
{
    const QString directory = privateDirectory(error);
    if (directory.isEmpty())
        return QString();
    return directory + QStringLiteral("/reportset");
}

QStringList ReportView::drawingNames(const QStringList &windowIds)
{
    // Shortened with room for what is added, so that the file name stays within its limit.
    const auto named = [](const QString &id, const QString &tail) {
        return safeFileName(id, tail + QStringLiteral(".pdf")).chopped(4);
    };
    QStringList names;
    for (const QString &id : windowIds) {
        QString name = named(id, QString());
        for (int n = 2; names.contains(name); ++n)
            name = named(id, QStringLiteral("-%1").arg(n));
        names.append(name);
    }
    return names;
}

void ReportView::advanceProgress()
{
    if (m_progress)
        m_progress->setValue(m_progress->value() + 1);
}

void ReportView::on_sendReportsBtn_clicked()
{
    if (beginSend())
        finishSend();
}

bool ReportView::beginSend()
{
    // The dialog is modal; this only guards against a call from code during a send.
    if (m_progress)
        return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    qDeleteAll(m_pdfQueue);
    m_pdfQueue.clear();
    m_types.clear();
    m_reportId.clear();
    m_sendShown.invalidate();
    m_stepsUnshown = 0;

    // Auto-reset and auto-close off: reaching a maximum must neither hide the dialog nor
    // forget a Cancel; the send itself closes it.
    m_progress =
        std::make_unique<QProgressDialog>(tr("Generating Pdf Reports"), tr("Cancel"), 0, 15);
    m_progress->setWindowTitle(tr("Creating Pdf Files"));
    m_progress->setWindowModality(Qt::ApplicationModal);
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    m_progress->setMinimumDuration(0);
    m_progress->show();
    m_progress->setValue(0);
    m_progress->setMaximum(16 + 2 * int(windows().size()));
    m_progress->setValue(1);

    if (makeReportSet(sendFolder()) != Made::All) {
        endSend();
        return false;
    }
    return true;
}

void ReportView::finishSend()
{
    if (!m_progress)
        return;
    if (requestReportId()) {
        while (!m_pdfQueue.isEmpty())
            sendReport();
    }
    endSend();
}

ReportView::Made ReportView::makeReportSet(const QString &folder)
{
    const QString reportsFolder = folder + QLatin1Char('/') + reportsType;
    const QString drawingsFolder = folder + QLatin1Char('/') + drawingsType;
    QString why = tr("there is no folder of the user's own");
    const bool foldersMade = !folder.isEmpty() && emptyOwnerFolder(folder, &why) &&
                             emptyOwnerFolder(reportsFolder, &why) &&
                             emptyOwnerFolder(drawingsFolder, &why);
    const auto cannotWrite = [](const QString &name, const QString &reason) {
        Messages::warning(nullptr, tr("Creating Pdf Files"),
                          tr("Cannot write %1: %2").arg(Messages::excerpt(name), reason));
        return Made::Failed;
    };

    for (const SetReport &entry : setReports) {
        const QString name = QString::fromLatin1(entry.fileName);
        m_progress->setLabelText(QString::fromLatin1(entry.label));
        const QString path = reportsFolder + QLatin1Char('/') + name;
        if (!foldersMade || !writePdf(document(entry.tab), path, nullptr, &why))
            return cannotWrite(name, why);
        m_pdfQueue.append(new QFile(path, this));
        m_types.append(reportsType);
        advanceProgress();
        QCoreApplication::processEvents();
        if (m_progress->wasCanceled())
            return Made::Cancelled;
    }

    // Names settled before any drawing is made, so that no drawing replaces another.
    const QList<QPointer<Window>> runWindows = m_windows;
    QStringList ids;
    for (const QPointer<Window> &window : runWindows)
        ids.append(window ? window->windowID() : QString());
    const QStringList names = drawingNames(ids);
    for (int i = 0; i < runWindows.size(); ++i) {
        if (m_progress->wasCanceled())
            return Made::Cancelled;
        Window *window = runWindows.at(i);
        // Deleted since the run: left out, as the run's other steps leave it out.
        if (!window)
            continue;
        advanceProgress();
        m_progress->setLabelText(tr("Creating Drawings in pdf format"));
        const QString name = names.at(i) + QStringLiteral(".pdf");
        const QString path = drawingsFolder + QLatin1Char('/') + name;
        std::unique_ptr<QFile> drawing =
            window->printToPdf(QPageSize(QPageSize::Letter), QPageLayout::Landscape, &why);
        if (!drawing)
            return cannotWrite(name, why);
        if (!drawing->rename(path))
            return cannotWrite(name, drawing->errorString());
        m_pdfQueue.append(new QFile(path, this));
        m_types.append(drawingsType);
        QCoreApplication::processEvents();
    }
    return Made::All;
}

bool ReportView::requestReportId()
{
    m_progress->setWindowTitle(tr("Sending Reports To server"));
    const Job *job = currentJob();
    const PostHeader request = reportIdRequest(job ? job->jobId : 0);
    advanceProgress();
    QCoreApplication::processEvents();

    bool ok = false;
    HttpReply reply;
    QByteArray body;
    {
        const WaitProgress progress(tr("Asking %1 for a report id\u2026").arg(sessionHost()));
        body = sendHttpsRequest(request, &ok, &reply);
    }
    if (reply.notConnected)
        Messages::warning(nullptr, QString(), reply.failure);
    // Only a 200 answer carries an id: an error page is not one.
    const QString why = NetworkFailure::ofSent(ok, reply);
    if (!why.isEmpty())
        body.clear();
    const int nul = int(body.indexOf('\0'));
    if (nul >= 0)
        body.truncate(nul);
    if (body == "-1" || body == "-1\n" || body == "-1\r\n") {
        Messages::warning(nullptr, sendTitle, tr("No New Reportid Supplied"));
        return false;
    }
    if (!isReportId(body)) {
        Messages::warning(nullptr, QString(),
                          NetworkFailure::withReason(
                              tr("Error No Report SessionID"),
                              why.isEmpty() ? tr("The server's answer is not a report id") : why));
        return false;
    }
    // Sent back as it came, line break and all.
    m_reportId = QString::fromLatin1(body);
    return true;
}

void ReportView::showSending(const QString &fileName)
{
    if (!m_progress || (m_sendShown.isValid() && m_sendShown.elapsed() < sendShownMs))
        return;
    m_sendShown.start();
    m_progress->setLabelText(fileName);
    const int value = m_progress->value() + std::exchange(m_stepsUnshown, 0);
    // A modal dialog runs the events itself when its value changes: a Cancel is taken there.
    if (value != m_progress->value())
        m_progress->setValue(value);
    else
        QCoreApplication::processEvents();
}

bool ReportView::sendReport()
{
    if (m_pdfQueue.isEmpty())
        return false;
    QFile *file = m_pdfQueue.takeFirst();
    const QString type = m_types.isEmpty() ? reportsType : m_types.takeFirst();
    bool saved = false;
    QString why = tr("The file could not be read");
    if (!m_progress || !m_progress->wasCanceled()) {
        const QFileInfo info(file->fileName());
        showSending(info.fileName());
        PostHeader upload = reportUploadRequest(m_reportId, type);
        // A file that cannot be read is not sent: an upload without it could be "saved". It is
        // read straight into the request.
        if (upload.addFile(QStringLiteral("upload_file"), file, info.completeBaseName())) {
            upload.finish(true);
            bool ok = false;
            HttpReply reply;
            QByteArray answer;
            {
                const WaitProgress progress(
                    tr("Sending %1 to %2\u2026").arg(info.fileName(), sessionHost()));
                answer = sendHttpsRequest(upload, &ok, &reply);
            }
            if (reply.notConnected)
                Messages::warning(nullptr, QString(), reply.failure);
            why = NetworkFailure::ofSent(ok, reply);
            if (why.isEmpty() && answer != "1")
                why = tr("The server's answer is not \"1\"");
            saved = why.isEmpty();
        }
        if (!saved)
            Messages::warning(nullptr, sendTitle,
                              NetworkFailure::withReason(tr("Error returned saving report"), why));
    }
    // A file just written and flushed to disk takes a large part of an upload's time to
    // remove: a worker removes it while the next one goes (the end of the send waits for it).
    m_removals.push_back(
        std::async(std::launch::async, [path = file->fileName()] { return QFile::remove(path); }));
    delete file;
    ++m_stepsUnshown;
    return saved;
}

void ReportView::endSend()
{
    // Whatever was not sent goes too: no report set is left half way in the private folder.
    for (std::future<bool> &removal : m_removals)
        removal.wait();
    m_removals.clear();
    for (QFile *file : std::as_const(m_pdfQueue)) {
        file->remove();
        delete file;
    }
    m_pdfQueue.clear();
    m_types.clear();
    const QString folder = sendFolder();
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink())
        QDir(folder).removeRecursively();
    QGuiApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
    m_progress.reset();
}
