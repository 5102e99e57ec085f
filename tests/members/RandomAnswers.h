#pragma once

#include "tests/support/SeededRandom.h"

#include <QStringList>

class QDialog;

// Dialogs filled in as a user might: every field the user can change gets a value of its kind
// (a radio button of each group, an entry of each list, a length, a slider position, a text),
// then OK; now and then Cancel instead. Lengths are whole millimetres in a metric window, whole
// 32nds of an inch otherwise. What was chosen is written down for the step's description.
class RandomAnswers
{
public:
    RandomAnswers(quint64 seed, bool metric);

    // Fills the dialog and answers it: QDialog::Accepted or QDialog::Rejected.
    int answer(QDialog *dialog);
    // "Title: field=value, ..." for each dialog answered.
    const QStringList &said() const { return m_said; }

private:
    // A length in millimetres, as the window's units let it be typed.
    double length();

    FramorTest::SeededRandom m_random;
    bool m_metric;
    QStringList m_said;
};
