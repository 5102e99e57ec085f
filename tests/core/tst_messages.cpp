/*
 * Tests what message boxes do with text that comes from outside: how a long value is shortened,
 * that markup stays literal, and that a box is neither too tall for a long value nor too narrow
 * for its title. The excerpt rows compare strings and open nothing. The other tests go through
 * withRealBox(), which puts the message handler aside, lets a timer find the open modal box, runs
 * the checks on it and closes it. The checks therefore run inside the call that shows the box, not
 * after it.
 */
#include "tests/support/TestMain.h"

#include "core/Messages.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <functional>

namespace {

// Shows the real box, as a user would get it, and hands it to `look` while it is open.
void withRealBox(const std::function<void()> &show, const std::function<void(QMessageBox *)> &look)
{
    // The empty handler lets the real box appear. The one it replaces is kept, since it has to be
    // put back once show() returns.
    const Messages::Handler previous = Messages::setHandler({});
    bool looked = false;
    QTimer probe;
    // show() does not return while the modal box is open, so the checks have to come from a timer
    // that fires in the box's own event loop.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The first ticks may come before the box is up; the timer then tries again 10 ms later.
        if (!box || !box->isVisible())
            return;
        // Stopped before look() so that no further tick can enter it again if it lets events run.
        probe.stop();
        look(box);
        looked = true;
        // A failed QVERIFY inside look() returns from look() alone, so the box is still closed
        // here and show() can return.
        box->done(QMessageBox::Ok);
    });
    probe.start(10);
    show();
    Messages::setHandler(previous);
    // Comes after the handler is restored, because a failing QVERIFY2 leaves the function at once.
    QVERIFY2(looked, "no box was shown");
}

QLabel *textLabel(QMessageBox *box)
{
    // QMessageBox gives its main text label this object name. findChild() returns null if there is
    // no such label.
    return box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
}

int lineCount(const QString &text)
{
    // Counts line breaks, not wrapped lines: "a\nb" gives 2 and an empty text gives 1.
    return int(text.count(QLatin1Char('\n'))) + 1;
}

} // namespace

class MessagesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An outside value quoted in a box: at most a few lines and 200 characters of it, an
    // ellipsis where it was cut.
    void excerpt_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString ellipsis(QChar(0x2026));
        QTest::newRow("short") << "No such table: parts"
                               << "No such table: parts";
        QTest::newRow("five lines") << "1\n2\n3\n4\n5"
                                    << "1\n2\n3\n4\n5";
        // Five lines remain: four with their breaks, then the fifth with the ellipsis in place of
        // its break.
        QTest::newRow("200 lines") << QString("line\n").repeated(200)
                                   << QString("line\n").repeated(4) + "line" + ellipsis;
        // CR LF has to count as one break. Counted as two, it would use up the five lines sooner
        // than the expected text does.
        QTest::newRow("CR LF lines") << QString("line\r\n").repeated(9)
                                     << QString("line\r\n").repeated(4) + "line" + ellipsis;
        QTest::newRow("lone CRs") << QString("x\r").repeated(9)
                                  << QString("x\r").repeated(4) + "x" + ellipsis;
        QTest::newRow("Unicode line separators")
            << QString("x").append(QChar(0x2028)).repeated(9)
            << QString("x").append(QChar(0x2028)).repeated(4) + "x" + ellipsis;
        // The ellipsis comes on top of the 200 characters, so the result is 201 long. The next row
        // has exactly 200 and stays whole.
        QTest::newRow("201 characters") << QString(201, 'a') << QString(200, 'a') + ellipsis;
        QTest::newRow("200 characters") << QString(200, 'a') << QString(200, 'a');
        // The four UTF-8 bytes make one character of two UTF-16 units, at indexes 199 and 200. A
        // cut at 200 would keep half of it, so the expected text stops at 199.
        QString pair = QString(199, 'a') + QString::fromUtf8("\xf0\x9f\x98\x80") + "b";
        QTest::newRow("a surrogate pair at the cut") << pair << QString(199, 'a') + ellipsis;
    }
    void excerpt()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(Messages::excerpt(value), expected);
    }

    // Every box shows its text as plain text: a value that begins with markup is shown as it
    // is, not rendered.
    void boxesShowPlainText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("information") << int(Messages::Kind::Information);
        QTest::newRow("warning") << int(Messages::Kind::Warning);
        QTest::newRow("critical") << int(Messages::Kind::Critical);
        QTest::newRow("question") << int(Messages::Kind::Question);
        // No Kind has this value here; it sends the test through Messages::choose(), which takes
        // its own button texts.
        QTest::newRow("named buttons") << -1;
    }
    void boxesShowPlainText()
    {
        QFETCH(int, kind);
        const QString text = QStringLiteral("Job <b>J&amp;1</b><br>is already open");
        withRealBox(
            [&] {
                if (kind < 0) {
                    Messages::choose(Messages::Kind::Question, nullptr, "Title", text,
                                     {"One", "Two"}, 0);
                    return;
                }
                Messages::Box box;
                box.kind = Messages::Kind(kind);
                box.title = QStringLiteral("Title");
                box.text = text;
                Messages::show(box);
            },
            [&](QMessageBox *box) {
                QLabel *label = textLabel(box);
                QVERIFY(label);
                // QLabel::text() returns the string as it was set even when it is rendered as rich
                // text, so the format has to be checked too.
                QCOMPARE(label->textFormat(), Qt::PlainText);
                QCOMPARE(label->text(), text);
            });
    }

    // A box quoting 200 lines of a value stays a few lines tall.
    void manyLinesStayAFewLines()
    {
        // Here the line limit cuts, not the length: five lines of 19 characters and four breaks
        // make 99, well under 200.
        const QString quoted = Messages::excerpt(QString("a line of the reply\n").repeated(200));
        withRealBox([&] { Messages::warning(nullptr, "SQL", "The statement failed:\n" + quoted); },
                    [&](QMessageBox *box) {
                        // One line of introduction and five of the excerpt make six.
                        QVERIFY(lineCount(textLabel(box)->text()) <= 6);
                        const int line = box->fontMetrics().lineSpacing();
                        // Twelve line heights leave about half for margins and buttons around the
                        // six lines of text.
                        QVERIFY2(box->height() < 12 * line,
                                 qPrintable(QString::number(box->height())));
                    });
    }

    // The title bar shows a box's whole title: the box is as wide as the title in a bold face
    // with room for the bar's icon and three buttons and their spacing (eight bar heights),
    // whatever its text.
    void wholeTitleShows_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("Copy Window, a taken name") << "Cannot duplicate Frame Names"
                                                   << "Please Pick a different Name";
        QTest::newRow("short text") << "Sending Reports To server"
                                    << "OK";
        QTest::newRow("text wider than the title") << "SQL" << QString("word ").repeated(30);
    }
    void wholeTitleShows()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        withRealBox(
            [&] { Messages::warning(nullptr, title, text); },
            [&](QMessageBox *box) {
                QFont bold = box->font();
                bold.setBold(true);
                const int bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
                // With a title 200 pixels wide in bold and a bar 24 high, the box needs 200 + 8 *
                // 24 = 392 pixels.
                const int needed = QFontMetrics(bold).horizontalAdvance(title) + 8 * bar;
                QVERIFY2(box->width() >= needed,
                         qPrintable(QStringLiteral("%1 < %2").arg(box->width()).arg(needed)));
                QCOMPARE(box->windowTitle(), title);
            });
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included after
// it, as below.
FRAMOR_TEST_MAIN(MessagesTest)
#include "tst_messages.moc"
