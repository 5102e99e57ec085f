/*
 * Fills in a dialog with seeded random choices and presses its OK, or now and then cancels it. The
 * fields are taken by kind in a fixed order, each kind drawing from the one generator, so the same
 * seed gives the same answers only for the same dialogs in the same order. Each dialog adds one
 * line to m_said with its title and what was chosen.
 */
#include "tests/members/RandomAnswers.h"

#include "core/NumberFormat.h"
#include "scene/MeasureWidget.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

namespace {

// True when the widget is part of another field (the parts of a length, a list's editor, a
// spin box's text): the field is filled as a whole.
bool insideField(const QWidget *widget, const QDialog *dialog)
{
    // Stops at the dialog, so only widgets between the two count. The line edit inside a spin box,
    // for example, has the spin box above it and is left alone.
    for (const QObject *up = widget->parent(); up && up != dialog; up = up->parent()) {
        if (qobject_cast<const MeasureWidget *>(up) || qobject_cast<const QComboBox *>(up) ||
            qobject_cast<const QAbstractSpinBox *>(up))
            return true;
    }
    return false;
}

// Asked when a field's turn comes, not once at the start, since an earlier choice may enable or
// disable it.
bool usable(const QWidget *widget, const QDialog *dialog)
{
    return widget->isEnabled() && !insideField(widget, dialog);
}

// The fields a user types a number or a text into, by name; the others are shown or follow a
// slider.
const QStringList numberFields{QStringLiteral("cheight"), QStringLiteral("cwidth")};
const QStringList textFields{QStringLiteral("newlabel")};

QString plain(QString text)
{
    // Drops the mark of the shortcut key, so "&OK" compares equal to "OK".
    return text.remove(QLatin1Char('&'));
}

} // namespace

RandomAnswers::RandomAnswers(quint64 seed, bool metric)
    : m_random(seed)
    , m_metric(metric)
{
}

// Always in millimetres. For inches it draws whole 32nds, from 192 to 3072, that is 6 to 96
// inches: 192 * 25.4 / 32 is 152.4 mm. Such a length fits the 32nds that inch figures are shown
// in.
double RandomAnswers::length()
{
    if (m_metric)
        return m_random.between(150, 2400);
    return m_random.between(6 * 32, 96 * 32) * 25.4 / 32;
}

int RandomAnswers::answer(QDialog *dialog)
{
    QStringList chosen;
    const QString title = dialog->windowTitle().isEmpty() ? dialog->metaObject()->className()
                                                          : dialog->windowTitle();
    // Every way out of answer() passes through here, so each dialog is logged once, also when
    // cancelled. The choices made before a refused OK stay in the line, with Cancel after them.
    const auto done = [&](int result) {
        if (result != QDialog::Accepted)
            chosen << QStringLiteral("Cancel");
        m_said << QStringLiteral("%1: %2").arg(title, chosen.join(QStringLiteral(", ")));
        return result;
    };
    // Cancelled at once, with no field touched.
    if (m_random.chance(8))
        return done(QDialog::Rejected);

    // Qt's font and colour dialogs are answered by setting their value, not by filling in the
    // widgets they are built from.
    if (auto *fonts = qobject_cast<QFontDialog *>(dialog)) {
        const QFont font(m_random.chance(50) ? QStringLiteral("DejaVu Sans")
                                             : QStringLiteral("DejaVu Serif"),
                         m_random.between(2, 8) * 10);
        fonts->setCurrentFont(font);
        chosen << QStringLiteral("%1 %2").arg(font.family()).arg(font.pointSize());
        return done(QDialog::Accepted);
    }
    if (auto *colours = qobject_cast<QColorDialog *>(dialog)) {
        static const QStringList names{"#1e90ff", "#b22222", "#228b22", "#000000"};
        const QColor colour(m_random.pick(names));
        colours->setCurrentColor(colour);
        chosen << colour.name();
        return done(QDialog::Accepted);
    }

    // A radio button of each group (the buttons of one box), clicked as the user clicks it:
    // first, since a choice there may fill the lists below.
    QList<QWidget *> groups;
    // Buttons with the same parent widget form a group. A parent is noted once, and only if it has
    // a button that can be used.
    for (QRadioButton *button : dialog->findChildren<QRadioButton *>()) {
        if (usable(button, dialog) && !groups.contains(button->parentWidget()))
            groups << button->parentWidget();
    }
    for (QWidget *group : std::as_const(groups)) {
        QList<QRadioButton *> buttons;
        for (QRadioButton *button : dialog->findChildren<QRadioButton *>()) {
            if (button->parentWidget() == group && usable(button, dialog))
                buttons << button;
        }
        QRadioButton *button = m_random.pick(buttons);
        // click() also sends the clicked signal, which setChecked would not, so slots tied to the
        // click run.
        button->click();
        chosen << button->objectName();
    }
    for (QComboBox *box : dialog->findChildren<QComboBox *>()) {
        // An empty list has no index to draw.
        if (!usable(box, dialog) || box->count() == 0)
            continue;
        box->setCurrentIndex(m_random.below(box->count()));
        chosen << QStringLiteral("%1=%2").arg(box->objectName(), box->currentText());
    }
    for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
        // The units of the dialog's own fields change what they show, not what they hold.
        if (!usable(box, dialog) || box->objectName().contains(QLatin1String("etric")))
            continue;
        box->setChecked(m_random.chance(50));
        chosen << QStringLiteral("%1=%2").arg(box->objectName(), box->isChecked() ? "on" : "off");
    }
    for (MeasureWidget *field : dialog->findChildren<MeasureWidget *>()) {
        if (!usable(field, dialog))
            continue;
        field->setValue(length());
        // Logs the value read back from the field, which is what the dialog will work with.
        chosen << QStringLiteral("%1=%2").arg(field->objectName(), formatShortest(field->value()));
    }
    for (QAbstractSlider *slider : dialog->findChildren<QAbstractSlider *>()) {
        // A slider whose range is empty has nothing to choose. Scroll bars are sliders to Qt as
        // well, so one with a range is moved too.
        if (!usable(slider, dialog) || slider->maximum() <= slider->minimum())
            continue;
        slider->setValue(m_random.between(slider->minimum(), slider->maximum()));
        chosen << QStringLiteral("%1=%2").arg(slider->objectName()).arg(slider->value());
    }
    for (QDoubleSpinBox *box : dialog->findChildren<QDoubleSpinBox *>()) {
        if (!usable(box, dialog))
            continue;
        // Tens from -200 to 200. The box pulls a value outside its range to the nearest limit, so
        // -200 in a box that starts at 0 becomes 0, and the log shows the 0.
        box->setValue(m_random.between(-20, 20) * 10);
        chosen << QStringLiteral("%1=%2").arg(box->objectName(), formatShortest(box->value()));
    }
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
        // Fields named in neither list are passed over below and are not logged.
        if (!usable(edit, dialog) || edit->isReadOnly())
            continue;
        if (numberFields.contains(edit->objectName()))
            edit->setText(QString::number(m_random.between(12, 96)));
        else if (textFields.contains(edit->objectName()))
            edit->setText(QStringLiteral("T%1").arg(m_random.between(1, 99)));
        else
            continue;
        chosen << QStringLiteral("%1=%2").arg(edit->objectName(), edit->text());
    }
    for (QTextEdit *edit : dialog->findChildren<QTextEdit *>()) {
        if (!usable(edit, dialog) || edit->isReadOnly())
            continue;
        edit->setPlainText(QStringLiteral("note %1").arg(m_random.between(1, 99)));
        chosen << QStringLiteral("%1=%2").arg(edit->objectName(), edit->toPlainText());
    }

    // OK as the user presses it: the dialog's own accept runs (and may refuse).
    QAbstractButton *ok = nullptr;
    // The standard button is preferred. Only without one does the next loop take the first push
    // button that reads OK or Apply, in any case of letters.
    for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>()) {
        if (QPushButton *button = box->button(QDialogButtonBox::Ok))
            ok = button;
    }
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        const QString text = plain(button->text()).toUpper();
        if (!ok && (text == QLatin1String("OK") || text == QLatin1String("APPLY")))
            ok = button;
    }
    // With no such button the dialog counts as accepted, though its own accept has not run.
    if (!ok)
        return done(QDialog::Accepted);
    // Set beforehand, so that a dialog which refuses the OK and stays open reads as rejected
    // below. Only an accept that really ran changes the result.
    dialog->setResult(QDialog::Rejected);
    ok->click();
    return done(dialog->result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected);
}
