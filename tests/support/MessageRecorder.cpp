/*
 * Swaps in a message handler that stores each box and answers it from a queue, and puts the former
 * handler back at the end.
 */
#include "tests/support/MessageRecorder.h"

namespace FramorTest {

MessageRecorder::MessageRecorder()
{
    // The handler holds `this`, so recorders that overlap must end in reverse order.
    m_previous = Messages::setHandler([this](const Messages::Box &box) {
        m_boxes.append(box);
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        return Messages::defaultAnswer(box);
    });
}

MessageRecorder::~MessageRecorder()
{
    Messages::setHandler(std::move(m_previous));
}

void MessageRecorder::queueAnswers(const QList<QMessageBox::StandardButton> &answers)
{
    // New answers go behind those still waiting.
    m_answers += answers;
}

QStringList MessageRecorder::summary(const QList<Messages::Box> &boxes)
{
    QStringList lines;
    for (const Messages::Box &box : boxes)
        lines << Messages::kindName(box.kind) + QStringLiteral(": ") + box.title +
                     QStringLiteral(" / ") + box.text;
    return lines;
}

} // namespace FramorTest
