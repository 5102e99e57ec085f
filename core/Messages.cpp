#include "core/Messages.h"

#include "core/Logging.h"
#include "core/ProgramEnd.h"

#include <QPushButton>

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
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton showNamed(const Box &box)
{
    QMessageBox message(iconOf(box.kind), box.title, box.text, QMessageBox::NoButton, box.parent);
    QList<QAbstractButton *> buttons;
    for (const QString &text : box.buttonTexts)
        buttons << message.addButton(text, QMessageBox::AcceptRole);
    const int defaultIndex = namedIndex(box.defaultButton);
    if (defaultIndex >= 0 && defaultIndex < buttons.size())
        message.setDefaultButton(qobject_cast<QPushButton *>(buttons.at(defaultIndex)));
    message.exec();
    const int pressed = int(buttons.indexOf(message.clickedButton()));
    return pressed < 0 ? QMessageBox::NoButton : namedButton(pressed);
}

QMessageBox::StandardButton showStandard(const Box &box)
{
    switch (box.kind) {
    case Kind::Information:
        return QMessageBox::information(box.parent, box.title, box.text, box.buttons,
                                        box.defaultButton);
    case Kind::Warning:
        return QMessageBox::warning(box.parent, box.title, box.text, box.buttons,
                                    box.defaultButton);
    case Kind::Critical:
        return QMessageBox::critical(box.parent, box.title, box.text, box.buttons,
                                     box.defaultButton);
    case Kind::Question:
        return QMessageBox::question(box.parent, box.title, box.text, box.buttons,
                                     box.defaultButton);
    }
    return QMessageBox::NoButton;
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
    if (const Handler &handler = currentHandler())
        return handler(box);
    if (!box.buttonTexts.isEmpty())
        return showNamed(box);
    if (box.textFormat == Qt::AutoText)
        return showStandard(box);
    QMessageBox message(iconOf(box.kind), box.title, box.text, box.buttons, box.parent);
    message.setTextFormat(box.textFormat);
    if (box.defaultButton != QMessageBox::NoButton)
        message.setDefaultButton(box.defaultButton);
    return static_cast<QMessageBox::StandardButton>(message.exec());
}

QMessageBox::StandardButton plainWarning(QWidget *parent, const QString &title,
                                         const QString &text)
{
    Box box;
    box.kind = Kind::Warning;
    box.parent = parent;
    box.title = title;
    box.text = text;
    box.textFormat = Qt::PlainText;
    return show(box);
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
    return static_cast<QMessageBox::StandardButton>(int(QMessageBox::FirstButton) << index);
}

int namedIndex(QMessageBox::StandardButton button)
{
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
    for (int i = 0; i < buttonTexts.size(); ++i)
        box.buttons |= namedButton(i);
    box.defaultButton = defaultIndex >= 0 ? namedButton(defaultIndex) : QMessageBox::NoButton;
    box.buttonTexts = buttonTexts;
    return box;
}

QMessageBox::StandardButton defaultAnswer(const Box &box)
{
    if (box.defaultButton != QMessageBox::NoButton)
        return box.defaultButton;
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Save,
                                          QMessageBox::Open, QMessageBox::Retry}) {
        if (box.buttons.testFlag(b))
            return b;
    }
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
    if (value.size() <= ExcerptLength)
        return value;
    qsizetype cut = ExcerptLength;
    // Never half of a surrogate pair.
    if (value.at(cut - 1).isHighSurrogate())
        --cut;
    return value.left(cut) + QChar(0x2026);
}

} // namespace Messages
