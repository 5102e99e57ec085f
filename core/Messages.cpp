/*
 * Shows message boxes and reports the button pressed, or leaves the answer to an installed
 * handler. The functions for the four kinds fill a Box through make(), and choose() fills one
 * through makeChoice(); both ways end in show(). There the program's end is checked first, then
 * the handler, and only then is a real box built, by showNamed() when the box has button texts.
 * Named buttons travel as single bits of the StandardButton type, so handlers and callers deal
 * with one type of answer for both sorts of box.
 */
#include "core/Messages.h"

#include "core/Logging.h"
#include "core/ProgramEnd.h"

#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>

#include <algorithm>

namespace Messages {
namespace {

Handler &currentHandler()
{
    static Handler handler;
    return handler;
}

QMessageBox::Icon iconOf(Kind kind)
{
    switch (kind) {
    case Kind::Information:
        return QMessageBox::Information;
    case Kind::Warning:
        return QMessageBox::Warning;
    case Kind::Critical:
        return QMessageBox::Critical;
    case Kind::Question:
        return QMessageBox::Question;
    }
    // Only a value outside the enumerators gets here; without a default label above, a compiler
    // can point out a Kind that was added and not handled.
    return QMessageBox::NoIcon;
}

// A message box is as wide as its text needs, and the window manager cuts a longer title short
// ("Cannot d...me Names"): room for the whole title, in the bold face title bars often use,
// and for the bar's icon, its three buttons and their spacing (each about a bar's height, and
// the bar's own font often a little larger).
void makeRoomForTitle(QMessageBox *message)
{
    // The cast gives null if the box is laid out by something other than a grid; it then keeps its
    // natural width.
    auto *grid = qobject_cast<QGridLayout *>(message->layout());
    if (!grid || message->windowTitle().isEmpty())
        return;
    QFont bold = message->font();
    bold.setBold(true);
    const int bar = message->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, message);
    const QMargins margins = grid->contentsMargins();
    // The margins come off because the grid adds them around the spacer again. With a title 180
    // wide, a bar of 24 and margins of 10 on each side, the spacer is 180 + 192 - 20 = 352 wide.
    const int width = QFontMetrics(bold).horizontalAdvance(message->windowTitle()) + 8 * bar -
                      margins.left() - margins.right();
    // A spacer of no height in a new row below the last, across all columns, so it widens the box
    // without moving its content. The grid owns the item from here on.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

QMessageBox::StandardButton showNamed(const Box &box)
{
    QMessageBox message(iconOf(box.kind), box.title, box.text, QMessageBox::NoButton, box.parent);
    message.setTextFormat(box.textFormat);
    makeRoomForTitle(&message);
    QList<QAbstractButton *> buttons;
    // The list keeps the order of the texts, since a button's position in it becomes the answer.
    // With two or more buttons and none in a reject role, Escape has nothing to press.
    for (const QString &text : box.buttonTexts)
        buttons << message.addButton(text, QMessageBox::AcceptRole);
    const int defaultIndex = namedIndex(box.defaultButton);
    // An index outside the list leaves the choice of the default button to Qt.
    if (defaultIndex >= 0 && defaultIndex < buttons.size())
        message.setDefaultButton(qobject_cast<QPushButton *>(buttons.at(defaultIndex)));
    message.exec();
    // The buttons are not standard ones, so the pressed one is found by its pointer, not by the
    // result of exec(). If the box ended without a press, the pointer is null, the search gives -1
    // and the answer is NoButton.
    const int pressed = int(buttons.indexOf(message.clickedButton()));
    return pressed < 0 ? QMessageBox::NoButton : namedButton(pressed);
}

QMessageBox::StandardButton make(Kind kind, QWidget *parent, const QString &title,
                                 const QString &text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton)
{
    Box box;
    box.kind = kind;
    box.parent = parent;
    box.title = title;
    box.text = text;
    box.buttons = buttons;
    box.defaultButton = defaultButton;
    return show(box);
}

} // namespace

QMessageBox::StandardButton show(const Box &box)
{
    // No one answers now, and nothing may be taken for an answer.
    if (ProgramEnd::begun()) {
        qCInfo(lcShell).noquote() << "not shown, the program is ending:" << box.title << "/"
                                  << box.text;
        return QMessageBox::NoButton;
    }
    // Comes after the check above, so a handler is not asked either once the program is ending.
    if (const Handler &handler = currentHandler())
        return handler(box);
    if (!box.buttonTexts.isEmpty())
        return showNamed(box);
    QMessageBox message(iconOf(box.kind), box.title, box.text, box.buttons, box.parent);
    message.setTextFormat(box.textFormat);
    makeRoomForTitle(&message);
    if (box.defaultButton != QMessageBox::NoButton)
        message.setDefaultButton(box.defaultButton);
    // As the toolkit's own boxes answer: a box closed without a button is cancelled.
    const int answer = message.exec();
    return answer == -1 ? QMessageBox::Cancel : static_cast<QMessageBox::StandardButton>(answer);
}

Handler setHandler(Handler handler)
{
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    return make(Kind::Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    return make(Kind::Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    return make(Kind::Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    return make(Kind::Question, parent, title, text, buttons, defaultButton);
}

// Named buttons reuse the standard buttons' values: they mean something only for a box that
// has named buttons.
QMessageBox::StandardButton namedButton(int index)
{
    // FirstButton is 0x400, so indexes 0, 1 and 2 give 0x400, 0x800 and 0x1000, the values of Ok,
    // Save and SaveAll. The index must not be negative, as it is a shift count.
    return static_cast<QMessageBox::StandardButton>(int(QMessageBox::FirstButton) << index);
}

int namedIndex(QMessageBox::StandardButton button)
{
    // Answers can be read back for indexes 0 to 15, which bounds the number of named buttons in a
    // box. NoButton matches none of them and gives -1.
    for (int i = 0; i < 16; ++i) {
        if (button == namedButton(i))
            return i;
    }
    return -1;
}

int choose(Kind kind, QWidget *parent, const QString &title, const QString &text,
           const QStringList &buttonTexts, int defaultIndex)
{
    Box box = makeChoice(kind, title, text, buttonTexts, defaultIndex);
    box.parent = parent;
    const int index = namedIndex(show(box));
    // A handler may answer with a button the box does not have: with two texts, namedButton(3)
    // comes back as index 3 and is turned into -1 here. An index of -1 passes through as it is.
    return index < buttonTexts.size() ? index : -1;
}

Box makeBox(Kind kind, const QString &title, const QString &text, Qt::TextFormat format)
{
    Box box;
    box.kind = kind;
    box.title = title;
    box.text = text;
    box.textFormat = format;
    return box;
}

Box makeChoice(Kind kind, const QString &title, const QString &text,
               const QStringList &buttonTexts, int defaultIndex)
{
    Box box = makeBox(kind, title, text);
    box.buttons = QMessageBox::NoButton;
    // showNamed() goes by the texts alone; the bits tell handlers and defaultAnswer() what the box
    // offers. Three texts give 0x400 | 0x800 | 0x1000 = 0x1C00.
    for (int i = 0; i < buttonTexts.size(); ++i)
        box.buttons |= namedButton(i);
    // A negative index means no default.
    box.defaultButton = defaultIndex >= 0 ? namedButton(defaultIndex) : QMessageBox::NoButton;
    box.buttonTexts = buttonTexts;
    return box;
}

QMessageBox::StandardButton defaultAnswer(const Box &box)
{
    if (box.defaultButton != QMessageBox::NoButton)
        return box.defaultButton;
    // The order of this list decides, not the order in the box: one with Yes and Ok answers Ok. A
    // named box without a default answers with its first button, which shares Ok's value.
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Save,
                                          QMessageBox::Open, QMessageBox::Retry}) {
        if (box.buttons.testFlag(b))
            return b;
    }
    // With no accepting button the lowest bit wins, so No (0x10000) goes before Cancel (0x400000).
    for (int bit = 0; bit < 32; ++bit) {
        const auto b = static_cast<QMessageBox::StandardButton>(1u << bit);
        if (box.buttons.testFlag(b))
            return b;
    }
    return QMessageBox::NoButton;
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Information:
        return QStringLiteral("information");
    case Kind::Warning:
        return QStringLiteral("warning");
    case Kind::Critical:
        return QStringLiteral("critical");
    case Kind::Question:
        return QStringLiteral("question");
    }
    return QString();
}

QString excerpt(const QString &value)
{
    const auto isLineEnd = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) ||
               c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    // The number of characters to keep; the steps below can only lower it.
    qsizetype cut = std::min(value.size(), ExcerptLength);
    int lines = 1;
    for (qsizetype i = 0; i < cut; ++i) {
        if (!isLineEnd(value.at(i)))
            continue;
        // The count starts at 1 for the first line, so the fifth line end makes it 6 and the cut
        // falls just before that end.
        if (++lines > ExcerptLines) {
            cut = i;
            break;
        }
        // CR LF ends one line.
        if (value.at(i) == u'\r' && i + 1 < value.size() && value.at(i + 1) == u'\n')
            ++i;
    }
    // Neither limit was met, so the value goes out whole and without an ellipsis, as with 200
    // characters on one line.
    if (cut == value.size())
        return value;
    // Never half of a surrogate pair.
    if (cut > 0 && value.at(cut - 1).isHighSurrogate())
        --cut;
    // The ellipsis comes on top of the limit: a long single line gives 200 characters and one
    // more.
    return value.left(cut) + QChar(0x2026);
}

} // namespace Messages
