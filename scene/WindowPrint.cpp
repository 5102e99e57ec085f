// Window: its drawings, printed, as PDF and as DXF.
#include "scene/Window.h"

#include "core/CheckedFile.h"
#include "core/Dialogs.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/PrivateFiles.h"
#include "dxf/MvDxf.h"
#include "scene/FrameItem.h"
#include "scene/PrintedLook.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QScreen>

#include <algorithm>

// --- DXF -------------------------------------------------------------------------------------

bool Window::exportDxf(const QString &fileName, QString *reason)
{
    MvDxf document;
    DXF_Section *entities = document.buildStandardDocument();
    if (!entities) {
        if (reason)
            *reason = QStringLiteral("The DXF document could not be built");
        return false;
    }
    for (FrameItem *item : itemsInXmlOrder())
        item->writeDxf(entities);
    return document.write(fileName, reason);
}

void Window::createDXF()
{
    const QString fileName = Dialogs::getSaveFileName(nullptr, QStringLiteral("Filename for DXF"),
                                                      safeFileName(m_windowID, ".dxf"),
                                                      QStringLiteral("AutoCAD DXF (*.dxf)"));
    if (fileName.isEmpty())
        return;
    // The user would take a drawing that was never written for done.
    QString reason;
    if (!exportDxf(fileName, &reason)) {
        qCWarning(lcScene) << "DXF export failed:" << reason;
        Messages::warning(nullptr, QStringLiteral("DXF Export"),
                          QStringLiteral("Cannot write the DXF file\n") + fileName);
    }
}

// --- printing --------------------------------------------------------------------------------

namespace {

// The wait cursor for as long as it lives.
struct WaitCursor
{
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

const QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The folder of window drawings in the private directory, made for the owner alone; empty
// when there is none and none can be made.
QString drawingsFolder(QString *reason)
{
    const QString base = privateDirectory(reason);
    if (base.isEmpty())
        return QString();
    const QString folder = base + QStringLiteral("/drawings");
    const QFileInfo info(folder);
    if ((!info.isDir() && !QDir(base).mkdir(QStringLiteral("drawings"), ownerOnly)) ||
        !QFile::setPermissions(folder, ownerOnly)) {
        *reason = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return QString();
    }
    return folder;
}

} // namespace

void Window::printWindow()
{
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    if (Dialogs::execPrint(&printer, QApplication::activeWindow()) && !printTo(&printer))
        Messages::warning(nullptr, QString(), QStringLiteral("Printing Cancelled"));
}

bool Window::printTo(QPrinter *printer)
{
    return paintPage(printer);
}

std::unique_ptr<QFile> Window::printToPdf(const QPageSize &pageSize,
                                          QPageLayout::Orientation orientation, QString *reason)
{
    const WaitCursor waiting;
    QString why;
    const auto failed = [&](const QString &text) {
        qCDebug(lcScene).noquote() << "no drawing of" << m_windowID << text;
        if (reason)
            *reason = text;
        return nullptr;
    };
    // Only the folder's own files: a window id is the user's text, and a window named like a
    // report must not replace that report.
    const QString folder = drawingsFolder(&why);
    if (folder.isEmpty())
        return failed(why);
    const QString path = folder + QLatin1Char('/') + safeFileName(m_windowID, ".pdf");
    // Made in memory and written whole: the PDF writer does not say when the disk fails it.
    QByteArray pdf;
    bool painted = false;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // As a printer at screen resolution: the writer's own 1200 dpi would make the picture
        // an image of hundreds of megabytes.
        const QScreen *screen = QGuiApplication::primaryScreen();
        writer.setResolution(screen ? qRound(screen->logicalDotsPerInch()) : 96);
        writer.setPageSize(pageSize);
        writer.setPageOrientation(orientation);
        painted = paintPage(&writer);
    }
    if (!painted || pdf.isEmpty())
        return failed(QStringLiteral("the drawing could not be made"));
    QString error;
    if (!writeFileChecked(path, pdf, &error, FileAccess::OwnerOnly, &why))
        return failed(why);
    return std::make_unique<QFile>(path);
}

bool Window::paintPage(QPagedPaintDevice *device)
{
    const QPageLayout layout = device->pageLayout();
    const int resolution = device->logicalDpiX();
    QRect page = layout.paintRectPixels(resolution);
    if (layout.pageSize().id() == QPageSize::Custom) {
        int width = page.width();
        int height = page.height();
        if (layout.orientation() == QPageLayout::Landscape)
            std::swap(width, height);
        const QMargins margins = layout.marginsPixels(resolution);
        page = QRect(0, 0, width - 2 * margins.left() - margins.right() - 2,
                     height - 2 * margins.top() - margins.bottom() - 2);
    }

    QPainter painter;
    if (!painter.begin(device))
        return false;
    const int pw = page.width();
    const int ph = page.height();
    const QFontMetrics metrics = painter.fontMetrics();
    const int fh = metrics.height();
    const int hy = int(ph - 3 * fh - 2);

    const QRect target(page.x(), page.y(), int(0.97 * pw), int(0.97 * (ph - 3 * fh)));
    QImage picture(target.size(), QImage::Format_RGB16);
    picture.fill(Qt::white);
    QRectF source = itemsBoundingRect();
    if (!source.isEmpty() && !picture.isNull()) {
        source.setWidth(source.width() * 1.05);
        source.setHeight(source.height() * 1.05);
        QPainter picturePainter(&picture);
        picturePainter.setRenderHint(QPainter::Antialiasing);
        const PrintedLook look(this);
        render(&picturePainter, QRectF(picture.rect()), source, Qt::KeepAspectRatio);
    }

    QPen pen = painter.pen();
    pen.setWidth(3);
    painter.setPen(pen);
    painter.drawLine(0, ph - 1, pw, ph - 1);
    painter.drawLine(0, hy, pw, hy);
    painter.drawLine(1, hy, 1, ph - 1);

    // The bottom line's baseline: its descenders stand clear of the bottom line.
    const int baseline = ph - 5 - metrics.descent();
    const QString job = QStringLiteral("Job: ") + m_jobName;
    painter.drawText(5, baseline, job);
    const int w1 = metrics.horizontalAdvance(job) + 20;
    painter.drawLine(w1 + 4, hy, w1 + 4, ph - 1);

    const QString id = QStringLiteral("Window ID:   ") + m_windowID;
    painter.drawText(w1 + 10, baseline, id);
    const int x2 = w1 + metrics.horizontalAdvance(id) + 20;
    painter.drawLine(x2, hy, x2, ph - 1);

    // The cell's separator stands 10 past the wider of its two texts, as the others do.
    const QString frames = QStringLiteral("# frames required: ") + QString::number(m_count);
    painter.drawText(x2 + 20, baseline, frames);
    painter.drawText(x2 + 20, baseline - 3 - fh, m_series);
    const int seriesWidth = metrics.horizontalAdvance(m_series);
    const int framesWidth = metrics.horizontalAdvance(frames);
    const int x3 = x2 + 20 + std::max(seriesWidth, framesWidth) + 10;
    painter.drawLine(x3, hy, x3, ph - 1);
    painter.drawLine(pw - 1, hy, pw - 1, ph - 1);

    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yy hh:mm"));
    const int wd = metrics.horizontalAdvance(date) + 20;
    painter.drawLine(pw - wd, hy, pw - wd, ph);
    painter.drawText(pw - wd + 10, baseline, date);

    painter.drawImage(target, picture);
    return painter.end();
}
