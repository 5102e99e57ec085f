#pragma once

#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <vector>

class QStyleOptionTab;
class QToolButton;

// The row of window tabs, drawn by the style as it draws a tab bar's tabs. Each tab is measured
// once, when it comes or its text changes, and only the tabs in view are laid out and painted,
// so a job of thousands of windows adds its tabs in time in proportion to their number
// (QTabBar measures every tab it holds again on each insert). Past the width of the bar, two
// scroll buttons at its end move the tabs in view.
class WindowTabBar : public QWidget
{
    Q_OBJECT
public:
    explicit WindowTabBar(QWidget *parent = nullptr);

    int count() const { return int(m_texts.size()); }
    int currentIndex() const { return m_current; }
    // The text as the tab draws it: "&&" shows one "&".
    QString tabText(int index) const { return m_texts.value(index); }
    void setTabText(int index, const QString &text);
    // Tabs for `texts` from `index` on (the end when out of range); the first tab of an empty
    // bar becomes current. The index of the first.
    int insertTabs(int index, const QStringList &texts);
    void removeTab(int index);
    // Every tab goes at once: one change of the current tab, to -1.
    void clear();

    // The tab at a point of the bar, -1 when none is there.
    int tabAt(const QPoint &position) const;
    // Where the tab stands in the bar as scrolled now (outside of it when out of view).
    QRect tabRect(int index) const;
    // The area the tabs show in: the bar less its scroll buttons.
    QRect tabArea() const;
    // The scroll buttons, shown while the tabs do not fit.
    QToolButton *scrollButton(bool right) const { return right ? m_right : m_left; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    void setCurrentIndex(int index);

Q_SIGNALS:
    void currentChanged(int index);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int start(int index) const { return index > 0 ? m_ends[size_t(index - 1)] : 0; }
    int totalWidth() const { return m_ends.empty() ? 0 : m_ends.back(); }
    int tabHeight() const;
    // The width the style gives a tab of this text.
    int measure(const QString &text) const;
    // Every tab measured again (a new font or style), each end from its width.
    void remeasure();
    // The ends of the tabs from `index` on, from their widths.
    void setWidthsFrom(int index, const std::vector<int> &widths);
    std::vector<int> widthsFrom(int index) const;
    void initStyleOption(QStyleOptionTab *option, int index) const;
    // The first tab whose right end lies beyond x (in the row's own coordinates).
    int tabEndingAfter(int x) const;
    // How far into the bar the style's tear at the left end reaches (none without scrolling).
    int tearWidth(const QStyleOptionTab &option) const;
    void layoutButtons();
    // After a change of the tabs: a new size asked for, the buttons, the current tab in view.
    void relayout();
    void showCurrentAfresh();
    void scroll(bool right);
    void setOffset(int offset);
    void makeVisible(int index);
    void updateTab(int index);
    void selectNext(int step);

    QStringList m_texts;
    std::vector<int> m_ends; // the right end of each tab, from the left end of the first
    int m_current = -1;
    int m_offset = 0; // how far the row is scrolled
    int m_hovered = -1;
    int m_wheelDelta = 0;
    mutable int m_height = -1;
    QToolButton *m_left = nullptr;
    QToolButton *m_right = nullptr;
};
