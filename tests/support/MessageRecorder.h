#pragma once

#include "core/Messages.h"

#include <QList>

namespace FramorTest {

// Answers every message box while it lives and records what was asked.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    // Answers given in order; once used up, each box gets its default answer.
    void queueAnswers(const QList<QMessageBox::StandardButton> &answers);

    const QList<Messages::Box> &boxes() const { return m_boxes; }
    int count() const { return m_boxes.size(); }
    bool isEmpty() const { return m_boxes.isEmpty(); }
    Messages::Box last() const { return m_boxes.isEmpty() ? Messages::Box() : m_boxes.last(); }
    void clear() { m_boxes.clear(); }

    // "kind: title / text" of every box, for readable comparisons.
    QStringList summary() const { return summary(m_boxes); }
    // The same for boxes that came back to be shown rather than shown.
    static QStringList summary(const QList<Messages::Box> &boxes);

private:
    Messages::Handler m_previous;
    QList<Messages::Box> m_boxes;
    QList<QMessageBox::StandardButton> m_answers;
};

} // namespace FramorTest
