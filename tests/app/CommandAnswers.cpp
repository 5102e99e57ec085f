/*
 * Looks up actions and tabs of the main window for tests and makes answers for its dialogs.
 * nameWindow and nameCopy touch no dialog themselves: they return functions that hold copies of
 * the arguments and fill in the dialog they are given later.
 */
#include "tests/app/CommandAnswers.h"

#include "app/Framor.h"
#include "app/WindowSet.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace FramorTest {

QAction *mainAction(const Framor &framor, const char *name)
{
    auto *found = framor.findChild<QAction *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no action %s", name);
    return found;
}

QStringList tabTitles(const Framor &framor)
{
    QStringList titles;
    for (int i = 0; i < framor.windowSet()->count(); ++i)
        titles << framor.windowSet()->tabText(i);
    return titles;
}

QString shownTabText(const QString &title)
{
    QString shown;
    for (qsizetype i = 0; i < title.size(); ++i) {
        // The ++i steps over the marker, so the character after it is taken as it is: "A&&B" gives
        // "A&B", "&File" gives "File", and a marker at the end is dropped.
        if (title.at(i) == QLatin1Char('&') && ++i == title.size())
            break;
        shown += title.at(i);
    }
    return shown;
}

DialogAnswer::Answer nameWindow(const QString &name, const QString &notes, bool vapour)
{
    return [=](QDialog *dialog) {
        QTest::keyClicks(field<QLineEdit>(dialog, "windowname"), name);
        field<QTextEdit>(dialog, "notes")->setPlainText(notes);
        field<QCheckBox>(dialog, "vapourSeal")->setChecked(vapour);
        field<QCheckBox>(dialog, "innerCaulk")->setChecked(false);
        field<QPushButton>(dialog, "buttonOk")->click();
        return dialog->result();
    };
}

DialogAnswer::Answer nameCopy(const QString &name)
{
    return [=](QDialog *dialog) {
        QTest::keyClicks(field<QLineEdit>(dialog, "lineEdit"), name);
        // No button is clicked here; the return value alone says accepted.
        return int(QDialog::Accepted);
    };
}

} // namespace FramorTest
