/*
 * Swaps the handler in Dialogs for one that answers from a queue, and puts the earlier one back at
 * the end, so nested instances must end in reverse order.
 */
#include "tests/support/DialogAnswer.h"

namespace FramorTest {

DialogAnswer::DialogAnswer(QList<Answer> answers)
    : m_answers(std::move(answers))
{
    m_previous = Dialogs::setHandler([this](QDialog *dialog) {
        m_titles << dialog->windowTitle();
        if (m_answers.isEmpty())
            return int(QDialog::Rejected);
        return m_answers.takeFirst()(dialog);
    });
}

DialogAnswer::~DialogAnswer()
{
    Dialogs::setHandler(std::move(m_previous));
}

} // namespace FramorTest
