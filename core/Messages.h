#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Every message box and yes/no question of the program goes through here, so that tests can
// answer them instead of a user.
namespace Messages {

enum class Kind { Information, Warning, Critical, Question };

struct Box
{
    Kind kind = Kind::Information;
    QWidget *parent = nullptr;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Boxes quote servers, files and the catalogue: their text is shown as it is, never read
    // as markup.
    Qt::TextFormat textFormat = Qt::PlainText;
    // Buttons named by their texts (see choose()); `buttons` then holds namedButton(i) for each.
    QStringList buttonTexts;
};

using Handler = std::function<QMessageBox::StandardButton(const Box &)>;

// Installs a handler (an empty one restores the real message boxes); returns the previous one.
Handler setHandler(Handler handler);

QMessageBox::StandardButton
information(QWidget *parent, const QString &title, const QString &text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton
warning(QWidget *parent, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton
critical(QWidget *parent, const QString &title, const QString &text,
         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton
question(QWidget *parent, const QString &title, const QString &text,
         QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// A box as it is given, with its text format. NoButton when it ended without a button
// pressed (a signal ended its event loop) or was not shown because the program is ending: that
// is no answer, and the caller changes nothing for it.
QMessageBox::StandardButton show(const Box &box);

// The button that stands for the i-th named button of a box, and back (-1 for another).
QMessageBox::StandardButton namedButton(int index);
int namedIndex(QMessageBox::StandardButton button);

// A box whose buttons carry the given texts, the default one at `defaultIndex`, and no Escape
// button; returns the index of the button pressed, or -1.
int choose(Kind kind, QWidget *parent, const QString &title, const QString &text,
           const QStringList &buttonTexts, int defaultIndex);

// A box with an OK button, to show later.
Box makeBox(Kind kind, const QString &title, const QString &text,
            Qt::TextFormat format = Qt::PlainText);
// The box choose() shows, to show later: its answer is namedButton(i) for the i-th text.
Box makeChoice(Kind kind, const QString &title, const QString &text,
               const QStringList &buttonTexts, int defaultIndex);

// The answer a user gets by pressing Enter: the default button, else the first accepting one.
QMessageBox::StandardButton defaultAnswer(const Box &box);

QString kindName(Kind kind);

// What a box quotes of a value from a server, a file or the catalogue: the value, or its first
// ExcerptLines lines and ExcerptLength characters and an ellipsis. Such a value can be
// megabytes long, or thousands of lines, and a box lays out its whole text before it shows.
constexpr qsizetype ExcerptLength = 200;
constexpr int ExcerptLines = 5;
QString excerpt(const QString &value);

} // namespace Messages
