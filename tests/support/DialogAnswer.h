#pragma once

#include "core/Dialogs.h"

#include <QDialog>
#include <QList>
#include <QStringList>

namespace FramorTest {

// Answers every dialog the code runs while it lives: each answer may fill the dialog's fields
// and says accepted or rejected. Once the answers are used up, dialogs are rejected.
class DialogAnswer
{
public:
    using Answer = std::function<int(QDialog *)>;

    explicit DialogAnswer(QList<Answer> answers = {});
    ~DialogAnswer();
    DialogAnswer(const DialogAnswer &) = delete;
    DialogAnswer &operator=(const DialogAnswer &) = delete;

    void queue(Answer answer) { m_answers.append(std::move(answer)); }
    // Window titles of the dialogs run so far.
    const QStringList &titles() const { return m_titles; }

private:
    Dialogs::Handler m_previous;
    QList<Answer> m_answers;
    QStringList m_titles;
};

} // namespace FramorTest
