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
    void add(const QString &title, const QString &text) { m_list.append({title, text}); }
    void append(const Failures &other) { m_list += other.m_list; }

    bool isEmpty() const { return m_list.isEmpty(); }
    qsizetype size() const { return m_list.size(); }
    const QList<Failure> &list() const { return m_list; }
    void clear() { m_list.clear(); }

    // A warning box for each failure, in order.
    void showWarnings(QWidget *parent = nullptr) const;

private:
    QList<Failure> m_list;
};
