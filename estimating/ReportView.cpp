#include "estimating/ReportView.h"

#include "app/Dialogs.h"
#include "app/PrivateFiles.h"
#include "estimating/Report.h"
#include "scene/Window.h"
#include "ui_ReportView.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QTextDocument>

ReportView::ReportView(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ReportViewClass>())
{
    ui->setupUi(this);
    ui->reports->setCurrentIndex(DoorTab);
    for (int tab = 0; tab < TabCount; ++tab) {
        connect(printButton(Tab(tab)), &QPushButton::clicked, this,
                [this, tab] { printTab(Tab(tab)); });
    }
    // Sending the report set to the server is not there yet.
    ui->sendReportsBtn->setEnabled(false);
}

ReportView::~ReportView() = default;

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
    const auto failed = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!document)
        return failed(tr("There is no report to write."));
    QString dirError;
    const QString directory = privateDirectory(&dirError);
    if (directory.isEmpty())
        return failed(dirError);

    const QString path = directory + QLatin1Char('/') + safeFileName(fileName);
    // QSaveFile writes through a link to its target; a link under the name goes first.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path))
        return failed(tr("Cannot replace the link %1.").arg(path));
    // Written beside the target and renamed over it, so a failed write leaves no half file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(tr("Cannot write %1: %2").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("framor"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                                         QMarginsF(0, 0, 0, 0)));
        const QScreen *screen = QGuiApplication::primaryScreen();
        writer.setResolution(screen ? qRound(screen->logicalDotsPerInch()) : 96);
        Report report(document);
        report.print(&writer);
    }
    if (file.pos() == 0) {
        file.cancelWriting();
        return failed(tr("Nothing was written to %1.").arg(path));
    }
    if (!file.commit())
        return failed(tr("Cannot write %1: %2").arg(path, file.errorString()));
    m_pdfQueue.append(new QFile(path, this));
    return true;
}
