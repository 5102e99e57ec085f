#pragma once

#include <QList>
#include <QString>

class QWidget;

// A failure that a calculation met and went past, as the box that tells the user of it.
struct Failure
{
    QString title;
    QString text;

    bool operator==(const Failure &other) const
    {
        return title == other.title && text == other.text;
    }
};

// The failures a calculation collects, in the order met, for the code that called it to show:
// parts, reports and the optimiser run without widgets, the window or wizard decides.
class Failures
{
public:
    void add(const QString &title, const QString &text)
    {
        if (!m_ended)
            m_list.append({title, text});
    }
    // The failure that ended the calculation: whatever it meets after follows from this one and
    // is not added.
    void addLast(const QString &title, const QString &text)
    {
        add(title, text);
        m_ended = true;
    }
    void append(const Failures &other)
    {
        if (m_ended)
            return;
        m_list += other.m_list;
        m_ended = other.m_ended;
    }

    bool isEmpty() const { return m_list.isEmpty(); }
    qsizetype size() const { return m_list.size(); }
    const QList<Failure> &list() const { return m_list; }
    void clear()
    {
        m_list.clear();
        m_ended = false;
    }

    // A warning box for each failure, in order.
    void showWarnings(QWidget *parent = nullptr) const;

private:
    QList<Failure> m_list;
    bool m_ended = false;
};
