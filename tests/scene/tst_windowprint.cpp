/*
 * Has windows print and export themselves, then reads the results back with outside programs
 * instead of looking at the scene that drew them. A test builds a window, calls printToPdf(),
 * printWindow() or createDXF(), and hands the resulting path to helpers that turn the output of
 * poppler's tools or of a Python script into strings, text lines or pixels. Printer and file
 * dialogs are answered by handler objects that have to be alive during the call. Tests share the
 * drawings folder and the temporary directory on disk, so init() clears the first before each run
 * and the tests remove their own leftovers from the second.
 */
#include "tests/support/Catalogue.h"
#include "tests/support/MemberFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestMain.h"

#include "core/CheckedFile.h"
#include "core/Dialogs.h"
#include "core/PrivateFiles.h"
#include "infills/Door.h"
#include "infills/Glass.h"
#include "infills/LineItem.h"
#include "infills/Vent.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsSceneHoverEvent>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>

#include <functional>

#include <sys/stat.h>

// Debian's interpreter, as the DXF read-back test uses.
static const char pythonProgram[] = "/usr/bin/python3";

namespace {

// The outcome of an outside program. ok stays false unless the program started, ended in time, did
// not crash and returned 0.
struct Run
{
    bool ok = false;
    QByteArray out;
    // The program's own messages followed by QProcess's error text, so a program that never
    // started still explains itself. It can hold text after a success too: ok alone tells the two
    // apart.
    QByteArray err;
};

// Blocks until the program ends, for two minutes at most. Arguments go as a list without a shell,
// so spaces in a path need no quoting.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // These two variables would send the interpreter to other modules or another library than the
    // system's own. The poppler tools keep the inherited environment.
    if (program == QLatin1String(pythonProgram)) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("PYTHONPATH"));
        env.remove(QStringLiteral("PYTHONHOME"));
        process.setProcessEnvironment(env);
    }
    process.start(program, arguments);
    Run result;
    // waitForFinished() is false for a failed start as well as for a timeout. The exit status
    // comes before the exit code because the code means something only after a normal exit.
    result.ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
                process.exitCode() == 0;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError() + process.errorString().toUtf8();
    return result;
}

// Permission bits of a path, or -1 when it cannot be examined, which equals no real mode.
int fileMode(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type: a directory's 040700 becomes 0700, so files and directories
    // compare with plain modes.
    return int(info.st_mode & 07777);
}

QString drawingsDir()
{
    return privateDirectory() + QStringLiteral("/drawings");
}

// "Pages" and "Page size" as pdfinfo reports them.
QString pdfInfo(const QString &path, const QString &key)
{
    const Run info = run(QStringLiteral("pdfinfo"), {path});
    for (const QString &line : QString::fromUtf8(info.out).split(QLatin1Char('\n'))) {
        // The colon ends the key, so "Page" would not match the line "Pages: 1". For "Pages" the
        // value starts at index 6, and trimming removes the padding before it.
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    }
    // A text that no expected value equals, so a failing comparison shows what pdfinfo complained
    // about.
    return QStringLiteral("<no %1: %2>").arg(key, QString::fromUtf8(info.err));
}

// The page's text lines as laid out, empty ones dropped.
QStringList pdfLines(const QString &path)
{
    // "-layout" keeps words in their columns by padding with spaces, which lets a test compare the
    // positions of words on two lines. The final "-" sends the text to standard output.
    const Run text = run(QStringLiteral("pdftotext"), {"-layout", path, "-"});
    QStringList lines;
    for (const QString &line : QString::fromUtf8(text.out).split(QLatin1Char('\n'))) {
        // pdftotext ends a page with a form feed, which would make an otherwise empty line look
        // filled. The trimmed copy serves only for this check: the line kept retains its leading
        // spaces, since they carry the column.
        const QString trimmed = QString(line).remove(QLatin1Char('\f')).trimmed();
        if (!trimmed.isEmpty())
            lines << QString(line).remove(QLatin1Char('\f'));
    }
    return lines;
}

// The page as poppler draws it, grey or in colour; at 72 dpi a pixel is a point.
QImage pdfImage(const QString &path, int dpi = 72, bool grey = true)
{
    // The same file name serves every call. Without removing the old picture first, a failed
    // pdftoppm would hand back the previous page; now it gives a null image.
    const QString prefix = QDir::temp().filePath(QStringLiteral("page"));
    QFile::remove(prefix + QStringLiteral(".png"));
    // "-singlefile" makes the tool write exactly prefix.png, with no page number added. A Letter
    // page on its side, 11 by 8.5 inches, becomes 792 x 612 pixels at 72 dpi and 1584 x 1224 at
    // 144.
    QStringList arguments{"-png", "-r", QString::number(dpi), "-singlefile", path, prefix};
    if (grey)
        arguments.prepend(QStringLiteral("-gray"));
    run(QStringLiteral("pdftoppm"), arguments);
    return QImage(prefix + QStringLiteral(".png"));
}

// Counts from row fromY up to, but not including, toY, clamped to the image. A null image
// therefore counts 0, so a check for no dark pixels needs another beside it that expects some.
int darkPixels(const QImage &image, int fromY, int toY)
{
    int dark = 0;
    for (int y = std::max(0, fromY); y < std::min(image.height(), toY); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
        }
    }
    return dark;
}

// Dark means below the middle of the grey scale, so the faint fringe of a smoothed line does not
// widen it. The caller keeps x and y inside the image.
bool isDark(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// The runs of consecutive indexes below `count` for which `inLine` holds, first and last.
QList<QPair<int, int>> runsOf(int count, const std::function<bool(int)> &inLine)
{
    // Both ends are inclusive: with a count of 6 and indexes 1, 2 and 4 in line, the result is {1,
    // 2} and {4, 4}. The runs come in rising order, which titleLines() relies on to find the
    // lowest rows.
    QList<QPair<int, int>> runs;
    for (int i = 0; i < count; ++i) {
        if (!inLine(i))
            continue;
        if (!runs.isEmpty() && runs.last().second == i - 1)
            runs.last().second = i;
        else
            runs.append({i, i});
    }
    return runs;
}

// The lines of a drawing's title block as poppler draws them, in pixels of the page's image:
// its top and bottom lines, dark across nine tenths of the page and the lowest two such, and
// the lines between them, dark over nine tenths of the block's height.
struct TitleLines
{
    // First and last pixel row of the line, both part of it; a line one pixel thick has them
    // equal.
    QPair<int, int> top;
    QPair<int, int> bottom;
    // First and last pixel column of each upright line, from left to right. Empty when the top and
    // bottom lines were not found.
    QList<QPair<int, int>> columns;
};

// Finds the block from its picture alone: first the full-width rows, then the upright lines within
// the band between the lowest two. With fewer than two such rows it returns zero rows and no
// columns, which callers must check for.
TitleLines titleLines(const QImage &page)
{
    TitleLines lines;
    const QList<QPair<int, int>> rows = runsOf(page.height(), [&page](int y) {
        int dark = 0;
        for (int x = 0; x < page.width(); ++x)
            dark += isDark(page, x, y);
        // On a page 1584 pixels wide a row needs 1426 dark pixels. They need not adjoin, so small
        // gaps do not lose the line.
        return dark >= 0.9 * page.width();
    });
    if (rows.size() < 2)
        return lines;
    lines.top = rows.at(rows.size() - 2);
    lines.bottom = rows.last();
    // The band excludes both lines themselves, as their dark pixels would count towards every
    // column.
    const int from = lines.top.second + 1;
    const int to = lines.bottom.first;
    lines.columns = runsOf(page.width(), [&](int x) {
        int dark = 0;
        for (int y = from; y < to; ++y)
            dark += isDark(page, x, y);
        // Without the first condition, two lines that touch would leave a band of no height, where
        // 0 >= 0 holds and the whole page width would pass as one column.
        return to > from && dark >= 0.9 * (to - from);
    });
    return lines;
}

// Dates within a minute of now, in the title block's form.
QStringList datesAroundNow()
{
    // The minute may turn between printing and checking: a drawing dated 13:59 and checked at
    // 14:00 still matches, as the list holds 13:59, 14:00 and 14:01.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList dates;
    for (int minutes : {-1, 0, 1})
        dates << now.addSecs(60 * minutes).toString(QStringLiteral("MM/dd/yy hh:mm"));
    return dates;
}

// The words expected on a line, each found after the one before.
bool inOrder(const QString &line, const QStringList &words, QString *why)
{
    // Each search starts after the end of the last match, so a word listed twice must stand on the
    // line twice. Words are matched as substrings, inner spaces included, and *why is written only
    // on failure.
    qsizetype from = 0;
    for (const QString &word : words) {
        const qsizetype at = line.indexOf(word, from);
        if (at < 0) {
            *why =
                QStringLiteral("'%1' not after column %2 in '%3'").arg(word).arg(from).arg(line);
            return false;
        }
        from = at + word.size();
    }
    return true;
}

// A pane in the fixture's lower left opening (jamb, transom, mullion, sill).
Glass *addPane(MemberFixture &f)
{
    // The point selects the opening. Callers check the result before using it, so a fixture that
    // no longer has an opening there fails at once.
    return Glass::createInOpening(&f.window, QStringLiteral("Glass"), QStringLiteral("GL-1"),
                                  QPointF(500, 1500));
}

// Answers the print dialog while it lives.
class PrintAnswer
{
public:
    // Keeps the handler it displaces. A handler that captures locals by reference needs them
    // declared before this object, so that they outlive it.
    explicit PrintAnswer(Dialogs::PrintHandler handler)
        : m_previous(Dialogs::setPrintHandler(std::move(handler)))
    {
    }
    // Runs also when a failed check returns early from a test, so one test's answer does not reach
    // the next.
    ~PrintAnswer() { Dialogs::setPrintHandler(std::move(m_previous)); }

private:
    Dialogs::PrintHandler m_previous;
};

// Answers the save-file dialog while it lives, recording what it was asked.
class FileNameAnswer
{
public:
    // An empty answer stands for a cancelled dialog.
    explicit FileNameAnswer(QString answer)
        : m_answer(std::move(answer))
    {
        // The handler holds this object's address, so the object has to stay where it was built
        // until its destructor has put the previous handler back.
        m_previous = Dialogs::setSaveFileNameHandler(
            [this](QWidget *parent, const QString &caption, const QString &proposed,
                   const QString &filter) {
                asked << caption << proposed << filter;
                parentGiven = parent != nullptr;
                return m_answer;
            });
    }
    ~FileNameAnswer() { Dialogs::setSaveFileNameHandler(std::move(m_previous)); }

    // Caption, proposed name and filter of each request, one after another: three entries mean the
    // dialog was asked once, and entry 1 is the proposed name.
    QStringList asked;
    bool parentGiven = false;

private:
    QString m_answer;
    Dialogs::SaveFileNameHandler m_previous;
};

} // namespace

// QtTest runs initTestCase() once, then init() and cleanup() around each test, or around each row
// where a _data slot supplies rows. Windows and handlers are locals of the tests, so a check that
// fails and returns still destroys them.
class WindowPrintTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A failure here keeps the tests from running, so a missing tool is reported by name instead
    // of as many puzzling comparisons. The catalogue is loaded before any fixture is built.
    void initTestCase()
    {
        for (const char *tool : {"pdfinfo", "pdftotext", "pdftoppm"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     "poppler-utils is missing; run scripts/setup");
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
    }

    // Both calls are needed: noDrawingsFolder() leaves a plain file under the folder's name, which
    // removeRecursively() does not touch, while other tests leave a folder, which QFile::remove()
    // cannot delete.
    void init()
    {
        QDir(drawingsDir()).removeRecursively();
        QFile::remove(drawingsDir());
    }

    // Fails the test after which an override cursor is still set, including those where printing
    // or exporting gives up early.
    void cleanup() { QCOMPARE(QGuiApplication::overrideCursor(), nullptr); }

    void pdfOfWindow()
    {
        MemberFixture f(false, true, 2);
        QVERIFY(addPane(f));
        f.window.setJobName(QStringLiteral("Job 7"));
        const std::unique_ptr<QFile> file =
            f.window.printToPdf(QPageSize(QPageSize::Letter), QPageLayout::Landscape);
        QVERIFY(file);
        // The file comes back closed: it tells where the drawing is, and the caller opens it when
        // needed.
        QVERIFY(!file->isOpen());
        QCOMPARE(QFileInfo(file->fileName()).absoluteFilePath(),
                 QDir(drawingsDir()).absoluteFilePath(QStringLiteral("W1.pdf")));
        QVERIFY(file->exists());
        QCOMPARE(fileMode(drawingsDir()), 0700);

        QCOMPARE(pdfInfo(file->fileName(), QStringLiteral("Pages")), QStringLiteral("1"));
        // Letter is 8.5 by 11 inches, so on its side it measures 11 * 72 = 792 by 8.5 * 72 = 612
        // points. Only the start is compared because pdfinfo may add the paper's name.
        QVERIFY2(pdfInfo(file->fileName(), QStringLiteral("Page size"))
                     .startsWith(QLatin1String("792 x 612 pts")),
                 qPrintable(pdfInfo(file->fileName(), QStringLiteral("Page size"))));

        const QStringList lines = pdfLines(file->fileName());
        QVERIFY2(lines.size() >= 2, qPrintable(lines.join('\n')));
        const QString bottom = lines.last();
        QString why;
        QVERIFY2(inOrder(bottom, {"Job: Job 7", "Window ID:", "W1", "# frames required: 2"}, &why),
                 qPrintable(why));
        // "required: 2" is 11 characters long, so what follows it on the line is the date. The
        // check above has already shown that the text is there, so indexOf() cannot return -1.
        const QString date =
            bottom.mid(bottom.indexOf(QLatin1String("required: 2")) + 11).trimmed();
        QVERIFY2(datesAroundNow().contains(date), qPrintable(date));
        // The series stands alone on the line above, so the trimmed line is exactly its name.
        QCOMPARE(lines.at(lines.size() - 2).trimmed(), QStringLiteral("S100"));
        // The series stands above the frame count.
        QCOMPARE(lines.at(lines.size() - 2).indexOf(QLatin1String("S100")),
                 bottom.indexOf(QLatin1String("# frames")));

        // At 72 dpi a pixel is a point: the title block is the bottom three lines of text.
        const QImage page = pdfImage(file->fileName());
        // The counts below use page rows: 0 to 539 hold the drawing, and 560 to 611, the lowest 52
        // points, lie in the title block.
        QCOMPARE(page.size(), QSize(792, 612));
        QVERIFY(darkPixels(page, 0, 540) > 1000);
        QVERIFY(darkPixels(page, 560, 612) > 0);
    }

    // Whatever the figures, no word of the title block meets one of its lines, as poppler
    // reads the words and draws the lines of the PDF; on the upload's drawing and on the one
    // the menu prints.
    void titleBlockStandsClear_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("series");
        QTest::addColumn<bool>("menu");
        for (bool menu : {false, true}) {
            const char *path = menu ? "printed" : "uploaded";
            // One, two and three digits, since the width of the count shifts what has to fit
            // beside it.
            for (int frames : {2, 12, 123})
                QTest::addRow("%s, %d frames", path, frames) << frames << "S100" << menu;
            QTest::addRow("%s, a series wider than its figure", path)
                << 7 << "Storefront SF-200 thermally broken" << menu;
        }
    }
    void titleBlockStandsClear()
    {
        QFETCH(int, frames);
        QFETCH(QString, series);
        QFETCH(bool, menu);
        MemberFixture f(false, true, frames);
        QVERIFY(addPane(f));
        f.window.setJobName(QStringLiteral("Job 7"));
        f.window.setSeriesName(series);
        QString path = QDir::temp().filePath(QStringLiteral("printed.pdf"));
        if (menu) {
            // Without this, a print that wrote nothing would leave the PDF of an earlier row to be
            // read as its result.
            QFile::remove(path);
            // Plays the user choosing a PDF file and accepting. The handler goes away at the end
            // of this branch, after the printing it has to answer.
            const PrintAnswer answer([&path](QPrinter *printer, QWidget *) {
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(path);
                return true;
            });
            f.window.printWindow();
        } else {
            const std::unique_ptr<QFile> file =
                f.window.printToPdf(QPageSize(QPageSize::Letter), QPageLayout::Landscape);
            QVERIFY(file);
            path = file->fileName();
        }
        QString error;
        const FramorTest::PdfText text = FramorTest::readPdf(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(text.pages.size(), 1);

        // Two pixels a point.
        const double scale = 2;
        // 144 dpi over 72 points an inch gives the scale of 2, so word boxes in points times the
        // scale are pixels of this image.
        const QImage page = pdfImage(path, 144);
        QVERIFY(!page.isNull());
        // Should the block not be found, the list of columns is empty and the count below stops
        // the test before the zero rows are used.
        const TitleLines lines = titleLines(page);
        // The block's left and right edges, the separators after the job, the window id and
        // the frame count, and the one before the date.
        QCOMPARE(lines.columns.size(), 6);
        QStringList inBlock;
        QStringList meeting;
        for (const FramorTest::PdfWord &word : text.pages.first().words) {
            // Skips words that end above the block. With the top line at pixel 1130, a word
            // reaching down to 565 points is left out, while one reaching 566 is kept, so a word
            // that straddles the line is still reported.
            if (word.yMax * scale <= lines.top.first)
                continue;
            inBlock.append(word.text);
            // A line of pixels 200 to 201 covers 100 to 101 points. A word ending at exactly 100
            // only touches it and passes; one that starts further left and ends at 100.5 meets it.
            const auto meets = [&](QPair<int, int> line, double from, double to) {
                return to * scale > line.first && from * scale < line.second + 1;
            };
            // One axis is enough for each kind: the upright lines run the height of the block and
            // the other two the width of the page.
            QList<QPair<int, int>> crossing;
            for (const QPair<int, int> &column : lines.columns) {
                if (meets(column, word.xMin, word.xMax))
                    crossing.append(column);
            }
            for (const QPair<int, int> &row : {lines.top, lines.bottom}) {
                if (meets(row, word.yMin, word.yMax))
                    crossing.append(row);
            }
            for (const QPair<int, int> &line : std::as_const(crossing)) {
                meeting.append(QStringLiteral("'%1' (%2-%3 x %4-%5 pt) meets the line at %6-%7")
                                   .arg(word.text)
                                   .arg(word.xMin)
                                   .arg(word.xMax)
                                   .arg(word.yMin)
                                   .arg(word.yMax)
                                   .arg(line.first / scale)
                                   .arg((line.second + 1) / scale));
            }
        }
        // Guards the last check: with no words found in the block there would be nothing to meet a
        // line, and the test would pass for the wrong reason.
        QVERIFY2(inBlock.contains(QString::number(frames)), qPrintable(inBlock.join(' ')));
        // The last word of the series, "broken" for the long one and "S100" for the short, shows
        // that the name is printed to its end.
        QVERIFY2(inBlock.contains(series.section(' ', -1)), qPrintable(inBlock.join(' ')));
        QVERIFY2(meeting.isEmpty(), qPrintable(meeting.join('\n')));
    }

    // The drawing shows the window, not the screen's selection or the item under the mouse:
    // the same picture as with nothing selected; and the screen keeps its selection.
    void drawingShowsNoSelection_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("selected pane") << "pane";
        QTest::newRow("a pane and a mullion selected") << "pane and mullion";
        QTest::newRow("pane under the mouse") << "hovered";
        QTest::newRow("selected connector line") << "line";
    }
    void drawingShowsNoSelection()
    {
        QFETCH(QString, state);
        MemberFixture f(false, true, 2);
        Glass *pane = addPane(f);
        QVERIFY(pane);
        auto *line = new LineItem(nullptr, &f.window);
        // Both ends are set before the line is asked to place itself between them.
        line->setStartItem(pane);
        line->setEndItem(f.jambR);
        line->setPosition();
        // A new pane is selected; the picture to compare with has nothing selected.
        f.window.clearSelection();
        QCOMPARE(pane->pen().color(), QColor(Qt::black));
        // The picture only: the title block's date may turn a minute between the two.
        const auto picture = [&f]() {
            const std::unique_ptr<QFile> file =
                f.window.printToPdf(QPageSize(QPageSize::Letter), QPageLayout::Landscape);
            if (!file)
                return QImage();
            // In colour, because selection and hovering show as pen colours and the failure
            // message names the colours that differ.
            const QImage page = pdfImage(file->fileName(), 96, false);
            return page.copy(0, 0, page.width(), titleLines(page).top.first);
        };
        const QImage plain = picture();
        QVERIFY(!plain.isNull());
        // The page is 816 pixels high at 96 dpi. This rejects a cut made too high, which would
        // leave little of the drawing to compare.
        QVERIFY(plain.height() > 600);

        // The state with a mullion passes through both conditions: the pane is selected here and
        // the mullion is added to it below.
        if (state == QLatin1String("pane") || state == QLatin1String("pane and mullion"))
            pane->setSelected(true);
        if (state == QLatin1String("pane and mullion"))
            f.vm->setSelected(true);
        if (state == QLatin1String("line"))
            line->setSelected(true);
        if (state == QLatin1String("hovered")) {
            // Delivers the hover directly, without a real mouse. The green pen proves that it took
            // effect before the second picture is made.
            QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
            enter.setScenePos(pane->sceneBoundingRect().center());
            f.window.sendEvent(pane, &enter);
            QCOMPARE(pane->pen().color(), QColor(Qt::green));
        }
        // Taken before the second printing, to be compared with the state after it.
        const QList<QGraphicsItem *> selected = f.window.selectedItems();
        QGraphicsItem *red = f.window.redItem();
        QMap<QGraphicsItem *, QColor> pens;
        for (QGraphicsItem *item : f.window.items()) {
            if (auto *frameItem = dynamic_cast<FrameItem *>(item))
                pens.insert(item, frameItem->pen().color());
        }
        // At least one item must be in a colour other than black; otherwise the two pictures would
        // agree without showing anything about how printing treats the screen's colours.
        QVERIFY(pens.values().count(QColor(Qt::black)) < pens.size());

        const QImage shown = picture();
        QCOMPARE(shown.size(), plain.size());
        // Counts each differing pixel under the colour it has in the second picture, so the
        // message names what was drawn that should not be.
        int differing = 0;
        QHash<QRgb, int> colours;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                if (shown.pixel(x, y) != plain.pixel(x, y)) {
                    ++differing;
                    ++colours[shown.pixel(x, y)];
                }
            }
        }
        // The colours drawn most where the pictures differ.
        QList<QRgb> drawn = colours.keys();
        // Most frequent first, as the message names four colours at most.
        std::sort(drawn.begin(), drawn.end(),
                  [&colours](QRgb a, QRgb b) { return colours.value(a) > colours.value(b); });
        QStringList names;
        for (QRgb colour : drawn.mid(0, 4))
            names.append(
                QStringLiteral("%1 (%2)").arg(QColor(colour).name()).arg(colours[colour]));
        QVERIFY2(
            differing == 0,
            qPrintable(
                QStringLiteral("%1 pixels differ, most %2").arg(differing).arg(names.join(' '))));

        // Printing may change these while it draws but has to put them back: the selection, the
        // red item and the pen of each frame item.
        QCOMPARE(f.window.selectedItems(), selected);
        QCOMPARE(f.window.redItem(), red);
        for (auto it = pens.cbegin(); it != pens.cend(); ++it)
            QCOMPARE(dynamic_cast<FrameItem *>(it.key())->pen().color(), it.value());
    }

    void emptyWindowPrintsTitleBlock()
    {
        // Has no members and sets no frame count, so the block shows the default of 1.
        Window window;
        window.setWindowID(QStringLiteral("E1"));
        window.setJobName(QStringLiteral("Job 8"));
        const std::unique_ptr<QFile> file =
            window.printToPdf(QPageSize(QPageSize::Letter), QPageLayout::Landscape);
        QVERIFY(file);
        QString why;
        const QStringList lines = pdfLines(file->fileName());
        QVERIFY(!lines.isEmpty());
        QVERIFY2(inOrder(lines.last(), {"Job: Job 8", "Window ID:", "E1", "# frames required: 1"},
                         &why),
                 qPrintable(why));
        const QImage page = pdfImage(file->fileName());
        // A page that could not be drawn would count 0 here as well; the next check, which needs
        // dark pixels in the block, rules that out.
        QCOMPARE(darkPixels(page, 0, 540), 0);
        QVERIFY(darkPixels(page, 560, 612) > 0);
    }

    void pdfReplacesAnOlderOne()
    {
        Window window;
        window.setWindowID(QStringLiteral("W2"));
        QVERIFY(window.printToPdf(QPageSize(QPageSize::Letter), QPageLayout::Landscape));
        // The same window id gives the same file name, while the job, paper and orientation
        // change. The checks below can thus tell the second drawing from the first.
        window.setJobName(QStringLiteral("Second"));
        const std::unique_ptr<QFile> file =
            window.printToPdf(QPageSize(QPageSize::A4), QPageLayout::Portrait);
        QVERIFY(file);
        QVERIFY(pdfInfo(file->fileName(), QStringLiteral("Page size")).contains("(A4)"));
        QVERIFY(pdfLines(file->fileName()).last().contains(QLatin1String("Job: Second")));
        QCOMPARE(QDir(drawingsDir()).entryList(QDir::Files), QStringList{"W2.pdf"});
    }

    // A drawing the disk cannot take whole is no drawing: none is handed back, and the older
    // one stays as it was.
    void pdfThatCannotBeWrittenIsNotHandedBack()
    {
        Window window;
        window.setWindowID(QStringLiteral("W3"));
        std::unique_ptr<QFile> older =
            window.printToPdf(QPageSize(QPageSize::Letter), QPageLayout::Landscape);
        QVERIFY(older);
        QVERIFY(older->open(QIODevice::ReadOnly));
        const QByteArray before = older->readAll();
        older->close();
        // Makes sure that half of this size is a real limit and not one of a few bytes.
        QVERIFY(before.size() > 1000);

        window.setJobName(QStringLiteral("Later"));
        // The new drawing differs by little more than the job name, so it needs about the same
        // space: if the older one took 20000 bytes, writing stops at 10000.
        setFileWriteLimitForTests(before.size() / 2);
        const std::unique_ptr<QFile> file =
            window.printToPdf(QPageSize(QPageSize::Letter), QPageLayout::Landscape);
        // Lifted before any check, since a failing check returns from the test and would leave the
        // limit in force for those that follow.
        setFileWriteLimitForTests(-1);
        QVERIFY(!file);
        // Opens the file again by its name, so this reads what is on the disk now and not what was
        // read before.
        QVERIFY(older->open(QIODevice::ReadOnly));
        QCOMPARE(older->readAll(), before);
        // Hidden files are listed too, so an unfinished temporary file left beside the drawing
        // would show up.
        QCOMPARE(QDir(drawingsDir()).entryList(QDir::Files | QDir::Hidden), QStringList{"W3.pdf"});
        QCOMPARE(fileMode(older->fileName()), 0600);
    }

    void unsafeIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("fileName");
        // Each of the two dots and the slash becomes an underscore, so "../x" turns into "___x"
        // and names a file within the folder.
        QTest::newRow("parent directory") << "../x"
                                          << "___x.pdf";
        QTest::newRow("sub-folder") << "a/b"
                                    << "a_b.pdf";
        QTest::newRow("backslash") << "a\\b"
                                   << "a_b.pdf";
        QTest::newRow("hidden") << ".W"
                                << "_W.pdf";
        // The name needs no change here. What matters is that the drawing lands in its own folder
        // and not on the report of the same name one level up.
        QTest::newRow("like a report") << "Summary"
                                       << "Summary.pdf";
    }
    void unsafeIds()
    {
        QFETCH(QString, id);
        QFETCH(QString, fileName);
        const QDir base(privateDirectory());
        // A queued report beside the drawings.
        QFile report(base.filePath(QStringLiteral("Summary.pdf")));
        QVERIFY(report.open(QIODevice::WriteOnly));
        report.write("the queued report");
        report.close();
        // Listed with the report in place and before printing, so that anything the printing adds
        // to the private directory stands out.
        const QStringList before =
            base.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        Window window;
        window.setWindowID(id);
        const std::unique_ptr<QFile> file =
            window.printToPdf(QPageSize(QPageSize::Letter), QPageLayout::Landscape);
        QVERIFY(file);
        QCOMPARE(QFileInfo(file->fileName()).absoluteFilePath(),
                 QDir(drawingsDir()).absoluteFilePath(fileName));
        QCOMPARE(
            QDir(drawingsDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{fileName});
        QStringList after = base.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QStringList expected = before;
        // init() has removed the folder, so it is normally missing from the first listing and is
        // the one entry printing may add. The name is appended at the end, which is why both lists
        // are sorted before comparing.
        if (!expected.contains(QStringLiteral("drawings")))
            expected << QStringLiteral("drawings");
        expected.sort();
        after.sort();
        QCOMPARE(after, expected);
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(report.readAll(), QByteArray("the queued report"));
        // Where the raw id would lead if it were joined to the private directory. Joined to the
        // drawings folder, it would lead into the directory whose listing was just compared.
        QVERIFY(!QFileInfo::exists(base.filePath(QStringLiteral("../x.pdf"))));
    }

    void noDrawingsFolder()
    {
        // File modes would not stop root: a plain file where the folder goes does.
        QFile blocker(drawingsDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Records message boxes from here on. The failure is to be told by the null result alone,
        // without a box.
        FramorTest::MessageRecorder boxes;
        Window window;
        window.setWindowID(QStringLiteral("W1"));
        QVERIFY(!window.printToPdf(QPageSize(QPageSize::Letter), QPageLayout::Landscape));
        QVERIFY(boxes.isEmpty());
        // The file in the way must still be there: printing may not delete it to make room.
        QVERIFY(QFileInfo(drawingsDir()).isFile());
    }

    void drawingCannotBeReplaced()
    {
        // Something by that name that no file can replace: no file object for it.
        QVERIFY(QDir().mkpath(drawingsDir() + QStringLiteral("/W1.pdf")));
        FramorTest::MessageRecorder boxes;
        Window window;
        window.setWindowID(QStringLiteral("W1"));
        QVERIFY(!window.printToPdf(QPageSize(QPageSize::Letter), QPageLayout::Landscape));
        QVERIFY(boxes.isEmpty());
        QCOMPARE(QDir(drawingsDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"W1.pdf"});
    }

    void printWindow_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("output"); // relative to the temporary directory
        QTest::addColumn<QStringList>("boxes");
        // A box is summarised as its kind, title and text. The print warning has an empty title,
        // hence the two spaces before its slash.
        QTest::newRow("to a PDF file") << true << "printed.pdf" << QStringList();
        QTest::newRow("refused") << false << "printed.pdf" << QStringList();
        QTest::newRow("missing directory")
            << true << "missing/printed.pdf" << QStringList{"warning:  / Printing Cancelled"};
    }
    void printWindow()
    {
        QFETCH(bool, accept);
        QFETCH(QString, output);
        QFETCH(QStringList, boxes);
        MemberFixture f(false, true, 3);
        f.window.setJobName(QStringLiteral("Job 7"));
        const QString path = QDir::temp().filePath(output);
        // The accepted row leaves printed.pdf behind, and the refused row after it checks that no
        // such file exists.
        QFile::remove(path);

        int asked = 0;
        // Starts as the opposite of what is expected, so a handler that was never called cannot
        // pass.
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        int resolution = 0;
        // Reads the printer's settings before changing any, so they are the ones printWindow()
        // chose. The output is set even when the answer is no, which leaves the refusal as the
        // only reason for nothing being written.
        const PrintAnswer answer([&](QPrinter *printer, QWidget *) {
            ++asked;
            orientation = printer->pageLayout().orientation();
            resolution = printer->resolution();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
            return accept;
        });
        FramorTest::MessageRecorder recorder;
        f.window.printWindow();

        QCOMPARE(asked, 1);
        QCOMPARE(orientation, QPageLayout::Landscape);
        QCOMPARE(resolution, qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
        QCOMPARE(recorder.summary(), boxes);
        // True for the first row alone: the second is refused, and the third is accepted but
        // expects a warning.
        const bool written = accept && boxes.isEmpty();
        QCOMPARE(QFileInfo::exists(path), written);
        if (!written)
            return;
        const QString size = pdfInfo(path, QStringLiteral("Page size"));
        // From "792 x 612 pts (letter)" this keeps "792 x 612" and splits it into two numbers.
        // Only their order is checked, because the test does not choose the paper.
        const QStringList points = size.section(QLatin1String(" pts"), 0, 0).split(" x ");
        QCOMPARE(points.size(), 2);
        QVERIFY2(points.at(0).toDouble() > points.at(1).toDouble(), qPrintable(size));
        QString why;
        QVERIFY2(inOrder(pdfLines(path).last(),
                         {"Job: Job 7", "Window ID:", "W1", "# frames required: 3"}, &why),
                 qPrintable(why));
    }

    void dxfExport()
    {
        QVERIFY2(QFileInfo(pythonProgram).isExecutable(),
                 "/usr/bin/python3 is missing; install python3 and python3-ezdxf");
        MemberFixture f;
        Glass *pane = addPane(f);
        QVERIFY(pane);
        // A vent in the upper left opening, and a door beside the window: a third jamb and a
        // head from the right jamb make an opening open at the bottom.
        auto *vent = qobject_cast<Vent *>(Glass::createInOpening(
            &f.window, QStringLiteral("Vents"), QStringLiteral("VT-1"), QPointF(500, 500)));
        // The cast gives null both when nothing was created and when the item is of another kind.
        QVERIFY(vent);
        VMullion *doorJamb = makeVMullion(&f.window, "Jamb", "JAMB-1", QPointF(2950, 0), 2000);
        HMullion *doorHead = makeHMullion(&f.window, "Head", "HEAD-1", QPointF(2400, 0));
        doorHead->connect();
        auto *door = new Door(nullptr, &f.window, QPointF(2450, 1000), QStringLiteral("D-1"));
        QVERIFY(door->hasDoorOpening());
        const QString path = QDir::temp().filePath(QStringLiteral("export.dxf"));
        QFile::remove(path);
        FileNameAnswer answer(path);
        f.window.createDXF();
        QCOMPARE(answer.asked, QStringList({"Filename for DXF", "W1.dxf", "AutoCAD DXF (*.dxf)"}));
        QVERIFY(!answer.parentGiven);

        // "-I" runs Python isolated from its environment variables and the user's own packages.
        // The script's standard output is read below as JSON.
        const Run read =
            run(pythonProgram,
                {"-I", QStringLiteral(FRAMOR_TEST_SOURCE_DIR "/dxf/read_dxf.py"), path});
        QVERIFY2(read.ok, read.err.constData());
        const QJsonObject doc = QJsonDocument::fromJson(read.out).object();
        // The default of -1 makes a missing count fail, as when the output was no JSON at all,
        // instead of passing for zero errors.
        QVERIFY2(doc.value("auditErrors").toInt(-1) == 0,
                 QJsonDocument(doc.value("auditMessages").toArray()).toJson().constData());

        // Each item's outline as ezdxf reads it (y upwards): the vent's and the door's symbols
        // span their boxes with their swing lines, so more than four corners. Then the texts:
        // the pane's caption, the vent's detail and the door's detail, swing and type.
        QList<QRectF> outlines;
        // Runs parallel to outlines: the same index is the same entity.
        QList<int> corners;
        QStringList texts;
        for (const QJsonValue &value : doc.value("entities").toArray()) {
            const QJsonObject entity = value.toObject();
            if (entity.value("type").toString() == QLatin1String("TEXT")) {
                texts << entity.value("text").toString();
                continue;
            }
            QCOMPARE(entity.value("type").toString(), QStringLiteral("POLYLINE"));
            QVERIFY(entity.value("closed").toBool());
            // Starts beyond any coordinate expected here, so the first vertex replaces all four.
            qreal left = 1e9, right = -1e9, low = 1e9, high = -1e9;
            for (const QJsonValue &vertex : entity.value("vertices").toArray()) {
                const QJsonArray p = vertex.toArray();
                left = std::min(left, p.at(0).toDouble());
                right = std::max(right, p.at(0).toDouble());
                low = std::min(low, p.at(1).toDouble());
                high = std::max(high, p.at(1).toDouble());
            }
            // Turns the y axis over, as the scene's runs downwards. An outline from -2000 to 0 has
            // high 0 and low -2000, and becomes a rectangle with top 0 and bottom 2000.
            outlines << QRectF(QPointF(left, -high), QPointF(right, -low));
            corners << int(entity.value("vertices").toArray().size());
        }
        // Eleven items. The equal count shows that nothing else was exported, and the search below
        // that each of them was.
        const QList<FrameItem *> items{f.jambL, f.jambR,  f.head,   f.sill, f.vm, f.transom,
                                       pane,    doorJamb, doorHead, vent,   door};
        QCOMPARE(outlines.size(), items.size()); // the grid line writes nothing
        for (FrameItem *item : items) {
            const QRectF expected(QPointF(item->left(), item->top()),
                                  QPointF(item->right(), item->bottom()));
            // Compares edge by edge with a small tolerance, since the coordinates have been
            // through a file and back.
            const auto near = [&expected](const QRectF &r) {
                return std::abs(r.left() - expected.left()) < 1e-6 &&
                       std::abs(r.right() - expected.right()) < 1e-6 &&
                       std::abs(r.top() - expected.top()) < 1e-6 &&
                       std::abs(r.bottom() - expected.bottom()) < 1e-6;
            };
            const auto found = std::find_if(outlines.begin(), outlines.end(), near);
            QVERIFY2(found != outlines.end(), qPrintable(item->objectName()));
            // The position of the outline found is also the index of its corner count.
            const int count = corners.at(int(found - outlines.begin()));
            if (item == vent || item == door)
                QVERIFY2(count > 4, qPrintable(item->objectName()));
            else
                QCOMPARE(count, 4);
        }
        QStringList expectedTexts{"VT-1", "D-1", "Open Out", "Generic"};
        // A pane without a caption is expected to add no text. Both lists are sorted, so the order
        // of texts in the file does not matter.
        if (!pane->caption().isEmpty())
            expectedTexts.prepend(pane->caption());
        texts.sort();
        expectedTexts.sort();
        QCOMPARE(texts, expectedTexts);
    }

    void dxfProposesASafeName()
    {
        Window window;
        window.setWindowID(QStringLiteral("../up"));
        // Cancels the dialog, so only the recorded proposal matters. Both dots and the slash of
        // the id become underscores, as in the names of the PDF drawings.
        FileNameAnswer answer{QString()};
        window.createDXF();
        QCOMPARE(answer.asked.value(1), QStringLiteral("___up.dxf"));
    }

    void dxfNotWritten_data()
    {
        QTest::addColumn<QString>("answer"); // relative to the temporary directory; empty: cancel
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("cancelled") << "" << QStringList();
        QTest::newRow("missing directory")
            << "missing/W1.dxf"
            << QStringList{"warning: DXF Export / Cannot write the DXF file\n" +
                           QDir::temp().filePath("missing/W1.dxf")};
    }
    void dxfNotWritten()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, boxes);
        MemberFixture f;
        // Compared again at the end: neither a file nor the missing directory may have been
        // created.
        const QStringList before = QDir::temp().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        FileNameAnswer fileName(answer.isEmpty() ? QString() : QDir::temp().filePath(answer));
        FramorTest::MessageRecorder recorder;
        f.window.createDXF();
        // Three strings are one request, so the dialog was asked once and not again after the
        // failure.
        QCOMPARE(fileName.asked.size(), 3);
        QCOMPARE(recorder.summary(), boxes);
        QCOMPARE(QDir::temp().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
};

FRAMOR_TEST_MAIN(WindowPrintTest)
#include "tst_windowprint.moc"
