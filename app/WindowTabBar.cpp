/*
 * Keeps a row of tabs as two parallel lists, the texts and the running right ends of the tabs, and
 * draws, scrolls and hit-tests the row from them. An edit turns the ends from the edited tab on
 * back into widths, changes these and sums them up again, then calls relayout() to place the
 * scroll buttons and show the current tab. A place in the row becomes a place in the widget by
 * taking off m_offset, which setOffset() keeps in range. Mouse, wheel and keys choose a tab
 * through setCurrentIndex(), which emits currentChanged().
 */
#include "app/WindowTabBar.h"

#include <QEvent>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

WindowTabBar::WindowTabBar(QWidget *parent)
    : QWidget(parent)
    , m_left(new QToolButton(this))
    , m_right(new QToolButton(this))
{
    // Makes Qt send the hover events that event() turns into m_hovered.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (QToolButton *button : {m_left, m_right}) {
        // Held down, a button repeats its click, so the row goes on scrolling tab by tab.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        connect(button, &QToolButton::clicked, this,
                [this, button] { scroll(button == m_right); });
    }
    m_left->setArrowType(Qt::LeftArrow);
    m_right->setArrowType(Qt::RightArrow);
}

// --- tabs ------------------------------------------------------------------------------------

std::vector<int> WindowTabBar::widthsFrom(int index) const
{
    // A width is the difference of two neighbouring ends: ends 80, 150, 240 give 70, 90 from index
    // 1.
    std::vector<int> widths;
    // index may equal count(), which gives an empty list, but must not exceed it: the unsigned
    // difference would wrap.
    widths.reserve(m_ends.size() - size_t(index));
    for (int i = index; i < count(); ++i)
        widths.push_back(m_ends[size_t(i)] - start(i));
    return widths;
}

void WindowTabBar::setWidthsFrom(int index, const std::vector<int> &widths)
{
    // widths holds every tab from `index` on.
    m_ends.resize(size_t(index) + widths.size());
    // The end of the tab before `index`, which the resize has kept. With 80 there, widths 70 and
    // 90 become the ends 150 and 240.
    int end = start(index);
    for (size_t i = 0; i < widths.size(); ++i) {
        end += widths[i];
        m_ends[size_t(index) + i] = end;
    }
}

int WindowTabBar::measure(const QString &text) const
{
    QStyleOptionTab option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    option.features = QStyleOptionTab::HasFrame;
    option.text = text;
    const QFontMetrics metrics = fontMetrics();
    const int hSpace = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
    const int vSpace = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
    // TextShowMnemonic leaves the "&" of a mnemonic out of the width, as it is not drawn.
    const QSize contents(metrics.size(Qt::TextShowMnemonic, text).width() + hSpace,
                         metrics.height() + vSpace);
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this).width();
}

int WindowTabBar::tabHeight() const
{
    // Negative means not measured yet; remeasure() sets it back when the font or style changes.
    if (m_height < 0) {
        QStyleOptionTab option;
        option.initFrom(this);
        option.shape = QTabBar::RoundedNorth;
        option.features = QStyleOptionTab::HasFrame;
        const int vSpace = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
        const QSize contents(0, fontMetrics().height() + vSpace);
        m_height =
            style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this).height();
    }
    return m_height;
}

void WindowTabBar::remeasure()
{
    m_height = -1;
    std::vector<int> all;
    all.reserve(m_texts.size());
    for (const QString &text : std::as_const(m_texts))
        all.push_back(measure(text));
    setWidthsFrom(0, all);
    relayout();
}

void WindowTabBar::relayout()
{
    // The buttons are laid out before the current tab is shown, since their place decides the
    // width of tabArea() that makeVisible() fits the tab into.
    updateGeometry();
    layoutButtons();
    showCurrentAfresh();
    update();
}

void WindowTabBar::showCurrentAfresh()
{
    // As a tab bar lays out its tabs again: the row from its start, scrolled on just far enough
    // to show the whole current tab.
    setOffset(0);
    // Without a current tab (-1) this does nothing and the row stays at its start.
    makeVisible(m_current);
}

int WindowTabBar::insertTabs(int index, const QStringList &texts)
{
    if (index < 0 || index > count())
        index = count();
    if (texts.isEmpty())
        return index;
    // The tabs behind the gap keep their known widths; only the new texts are measured.
    const std::vector<int> after = widthsFrom(index);
    std::vector<int> added;
    added.reserve(size_t(texts.size()) + after.size());
    for (const QString &text : texts)
        added.push_back(measure(text));
    added.insert(added.end(), after.begin(), after.end());
    const bool wasEmpty = m_texts.isEmpty();
    for (int i = 0; i < texts.size(); ++i)
        m_texts.insert(index + i, texts.at(i));
    setWidthsFrom(index, added);
    // The same tab stays current under its new index: with 2 current, three tabs put in at 2 or
    // before make it 5. No signal tells of this shift.
    if (!wasEmpty && index <= m_current)
        m_current += int(texts.size());
    relayout();
    if (wasEmpty)
        setCurrentIndex(index);
    return index;
}

void WindowTabBar::setTabText(int index, const QString &text)
{
    if (index < 0 || index >= count())
        return;
    m_texts[index] = text;
    // Changing one width moves each end after it, so the ends are summed again from here on.
    std::vector<int> after = widthsFrom(index);
    after.front() = measure(text);
    setWidthsFrom(index, after);
    relayout();
}

void WindowTabBar::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    const bool wasCurrent = index == m_current;
    const bool wasBefore = index < m_current;
    // Taken before the text goes: widthsFrom() runs to count(), which counts the texts, so
    // afterwards the last width would be missing.
    const std::vector<int> after = widthsFrom(index + 1);
    m_texts.removeAt(index);
    setWidthsFrom(index, after);
    m_hovered = -1;
    // With the old index kept, setCurrentIndex() below would see no change when the right
    // neighbour moves into the same place, and would emit nothing.
    if (wasCurrent)
        m_current = -1;
    else if (wasBefore)
        --m_current;
    // Before any signal, so that slots find the row already laid out.
    relayout();
    if (wasCurrent) {
        // The tab to its right takes its place, or the one before it when it was the last.
        if (count() > 0)
            setCurrentIndex(std::min(index, count() - 1));
        else
            Q_EMIT currentChanged(-1);
    } else if (wasBefore) {
        // The same tab under its new index, announced as a tab widget does.
        Q_EMIT currentChanged(m_current);
    }
}

void WindowTabBar::clear()
{
    if (m_texts.isEmpty())
        return;
    m_texts.clear();
    m_ends.clear();
    m_hovered = -1;
    m_offset = 0;
    updateGeometry();
    layoutButtons();
    update();
    // The bar is empty and m_current is -1 by the time slots run, so they may fill it again.
    if (m_current >= 0) {
        m_current = -1;
        Q_EMIT currentChanged(-1);
    }
}

void WindowTabBar::setCurrentIndex(int index)
{
    // A click beside the tabs arrives here as -1 from tabAt() and leaves the current tab as it is.
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    makeVisible(index);
    update();
    Q_EMIT currentChanged(index);
}

void WindowTabBar::selectNext(int step)
{
    // A current tab also means count() is at least 1, which std::clamp needs for its bounds.
    if (m_current < 0)
        return;
    // Stops at either end instead of going round; there the index is unchanged and no signal
    // follows.
    setCurrentIndex(std::clamp(m_current + step, 0, count() - 1));
}

// --- where the tabs stand --------------------------------------------------------------------

int WindowTabBar::tabEndingAfter(int x) const
{
    // A binary search, valid because the ends ascend. With ends 80, 150, 240, x = 79 gives tab 0,
    // x = 80 gives tab 1, and x = 240 gives 3, which is count() and no tab.
    return int(std::upper_bound(m_ends.begin(), m_ends.end(), x) - m_ends.begin());
}

QRect WindowTabBar::tabRect(int index) const
{
    if (index < 0 || index >= count())
        return QRect();
    return QRect(start(index) - m_offset, 0, m_ends[size_t(index)] - start(index), tabHeight());
}

QRect WindowTabBar::tabArea() const
{
    // isHidden() tells whether the button itself was hidden; isVisible() would also be false while
    // the bar is not yet on screen.
    if (m_left->isHidden())
        return rect();
    return QRect(0, 0, m_left->x(), height());
}

int WindowTabBar::tabAt(const QPoint &position) const
{
    // The bar can be taller than its tabs; the strip below them belongs to none.
    if (!tabArea().contains(position) || position.y() >= tabHeight())
        return -1;
    const int index = tabEndingAfter(position.x() + m_offset);
    return index < count() ? index : -1;
}

QSize WindowTabBar::sizeHint() const
{
    if (m_texts.isEmpty())
        return QSize(0, 0);
    return QSize(totalWidth(), tabHeight());
}

QSize WindowTabBar::minimumSizeHint() const
{
    if (m_texts.isEmpty())
        return QSize(0, 0);
    const int button = style()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, nullptr, this);
    // Room for both buttons and 75 pixels of tabs, or less when the whole row is narrower than
    // that.
    return QSize(std::min(totalWidth(), 2 * button + 75), tabHeight());
}

// --- scrolling -------------------------------------------------------------------------------

void WindowTabBar::layoutButtons()
{
    // Compared with the full width, not tabArea(), so that showing the buttons cannot alter the
    // answer.
    const bool scrolls = totalWidth() > width();
    if (scrolls) {
        QStyleOption option;
        option.initFrom(this);
        m_left->setGeometry(
            style()->subElementRect(QStyle::SE_TabBarScrollLeftButton, &option, this));
        m_right->setGeometry(
            style()->subElementRect(QStyle::SE_TabBarScrollRightButton, &option, this));
    }
    m_left->setVisible(scrolls);
    m_right->setVisible(scrolls);
    // The same offset is set again because the limits may have moved: for a row of 1000, an area
    // grown from 400 to 700 lowers the largest offset from 600 to 300.
    setOffset(m_offset);
}

void WindowTabBar::setOffset(int offset)
{
    const int most = std::max(0, totalWidth() - tabArea().width());
    offset = std::clamp(offset, 0, most);
    if (offset != m_offset) {
        m_offset = offset;
        // Other tabs now lie under the pointer; the next hover event finds the right one.
        m_hovered = -1;
        update();
    }
    // Outside the test above, since `most` can change while the offset stays.
    m_left->setEnabled(m_offset > 0);
    m_right->setEnabled(m_offset < most);
}

int WindowTabBar::tearWidth(const QStyleOptionTab &option) const
{
    if (m_left->isHidden())
        return 0;
    const QRect tear = style()->subElementRect(QStyle::SE_TabBarTearIndicatorLeft, &option, this);
    return std::max(0, tear.x() + tear.width());
}

void WindowTabBar::makeVisible(int index)
{
    if (index < 0 || index >= count())
        return;
    // As a tab bar does: a tab coming in at the left end stands clear of the tear drawn there,
    // unless it is the first.
    QStyleOptionTab option;
    initStyleOption(&option, index);
    option.rect = rect();
    const int tear = index > 0 ? tearWidth(option) : 0;
    const int shown = tabArea().width();
    // A tab starting at 300 with a tear of 10 sets the offset to 290. One ending at 900 in an area
    // of 400 sets it to 500.
    if (start(index) < m_offset + tear)
        setOffset(start(index) - tear);
    else if (m_ends[size_t(index)] > m_offset + shown)
        setOffset(m_ends[size_t(index)] - shown);
}

void WindowTabBar::scroll(bool right)
{
    if (m_texts.isEmpty())
        return;
    if (right) {
        // The first tab past the right end, beginning in view or beyond it, comes into view.
        for (int i = tabEndingAfter(m_offset + tabArea().width()); i < count(); ++i) {
            // A tab that begins at or before the left edge and ends past the right one fills the
            // area already, so the next is taken.
            if (start(i) > m_offset) {
                makeVisible(i);
                return;
            }
        }
    } else {
        // The last tab that begins left of the tear at the left end.
        QStyleOptionTab option;
        initStyleOption(&option, m_current);
        option.rect = rect();
        const int edge = m_offset + tearWidth(option);
        // One pixel back, so that a tab beginning exactly at the edge, already clear of the tear,
        // is not chosen.
        const int index = tabEndingAfter(edge - 1);
        for (int i = std::min(index, count() - 1); i >= 0; --i) {
            if (start(i) < edge) {
                makeVisible(i);
                return;
            }
        }
    }
}

// --- painting and input ----------------------------------------------------------------------

void WindowTabBar::initStyleOption(QStyleOptionTab *option, int index) const
{
    option->initFrom(this);
    // initFrom() copies these two from the whole widget; below they are set only for the tab that
    // has them.
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    option->rect = tabRect(index);
    option->shape = QTabBar::RoundedNorth;
    option->text = m_texts.at(index);
    option->row = 0;
    option->documentMode = false;
    option->features = QStyleOptionTab::HasFrame;
    option->tabIndex = index;
    if (index == m_current) {
        option->state |= QStyle::State_Selected;
        if (hasFocus())
            option->state |= QStyle::State_HasFocus;
    }
    if (isActiveWindow())
        option->state |= QStyle::State_Active;
    if (index == m_hovered)
        option->state |= QStyle::State_MouseOver;
    const int last = count() - 1;
    if (last == 0)
        option->position = QStyleOptionTab::OnlyOneTab;
    else if (index == 0)
        option->position = QStyleOptionTab::Beginning;
    else if (index == last)
        option->position = QStyleOptionTab::End;
    else
        option->position = QStyleOptionTab::Middle;
    // The test for m_current >= 0 matters for tab 0: with no current tab, index - 1 is -1 as well.
    if (index + 1 == m_current)
        option->selectedPosition = QStyleOptionTab::NextIsSelected;
    else if (index - 1 == m_current && m_current >= 0)
        option->selectedPosition = QStyleOptionTab::PreviousIsSelected;
    else
        option->selectedPosition = QStyleOptionTab::NotAdjacent;
}

void WindowTabBar::paintEvent(QPaintEvent *)
{
    if (m_texts.isEmpty())
        return;
    QStylePainter painter(this);
    const QRect area = tabArea();
    QStyleOptionTab option;
    bool currentInView = false;
    // Only the tabs in the bar (those under the scroll buttons show at their corners); the
    // current one last, over its neighbours.
    for (int i = tabEndingAfter(m_offset); i < count() && start(i) - m_offset <= width(); ++i) {
        if (i == m_current) {
            currentInView = true;
            continue;
        }
        initStyleOption(&option, i);
        painter.drawControl(QStyle::CE_TabBarTab, option);
    }
    if (currentInView) {
        initStyleOption(&option, m_current);
        painter.drawControl(QStyle::CE_TabBarTab, option);
    }
    if (m_left->isHidden())
        return;
    // A tear where tabs are cut off: the tab cut at the left end (or the last before it), and
    // the last tab reaching past the right end.
    if (m_offset > 0) {
        initStyleOption(&option, tabEndingAfter(m_offset - 1));
        // The style places the tear by the option's rect, so it holds the whole bar for that call
        // and the tear's own place for the drawing.
        option.rect = rect();
        option.rect = style()->subElementRect(QStyle::SE_TabBarTearIndicatorLeft, &option, this);
        painter.drawPrimitive(QStyle::PE_IndicatorTabTearLeft, option);
    }
    if (totalWidth() > m_offset + area.width()) {
        initStyleOption(&option, count() - 1);
        option.rect = rect();
        option.rect = style()->subElementRect(QStyle::SE_TabBarTearIndicatorRight, &option, this);
        painter.drawPrimitive(QStyle::PE_IndicatorTabTearRight, option);
    }
}

void WindowTabBar::updateTab(int index)
{
    // Accepts -1, so event() can pass the old and the new hovered index unchecked.
    if (index >= 0 && index < count())
        update(tabRect(index));
}

bool WindowTabBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove: {
        const int hovered = tabAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        if (hovered != m_hovered) {
            updateTab(m_hovered);
            m_hovered = hovered;
            updateTab(m_hovered);
        }
        break;
    }
    case QEvent::HoverLeave:
        updateTab(m_hovered);
        m_hovered = -1;
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void WindowTabBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The style names either the press or the release as the selecting event; mouseReleaseEvent()
    // makes the opposite test, so one click selects once.
    if (style()->styleHint(QStyle::SH_TabBar_SelectMouseType, nullptr, this) ==
        QEvent::MouseButtonPress)
        setCurrentIndex(tabAt(event->position().toPoint()));
}

void WindowTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (style()->styleHint(QStyle::SH_TabBar_SelectMouseType, nullptr, this) ==
        QEvent::MouseButtonRelease)
        setCurrentIndex(tabAt(event->position().toPoint()));
}

void WindowTabBar::wheelEvent(QWheelEvent *event)
{
    if (!style()->styleHint(QStyle::SH_TabBar_AllowWheelScrolling, nullptr, this)) {
        QWidget::wheelEvent(event);
        return;
    }
    // A step of the wheel, either way, is the next tab or the one before.
    const QPoint delta = event->angleDelta();
    // Fine wheels and touchpads send parts of a step, which add up here: four events of 30 reach
    // 120 and move one tab.
    m_wheelDelta += std::abs(delta.y()) > std::abs(delta.x()) ? delta.y() : delta.x();
    if (std::abs(m_wheelDelta) >= QWheelEvent::DefaultDeltasPerStep) {
        selectNext(m_wheelDelta > 0 ? -1 : 1);
        // What exceeds a step is dropped, so one event moves one tab at most.
        m_wheelDelta = 0;
    }
    event->accept();
}

void WindowTabBar::keyPressEvent(QKeyEvent *event)
{
    // In a right-to-left layout the Right key goes to the lower index.
    const int forward = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    if (event->key() == Qt::Key_Left)
        selectNext(-forward);
    else if (event->key() == Qt::Key_Right)
        selectNext(forward);
    else
        event->ignore();
}

void WindowTabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
    showCurrentAfresh();
}

void WindowTabBar::changeEvent(QEvent *event)
{
    // Tab widths and the kept height both depend on the font and the style.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        remeasure();
    QWidget::changeEvent(event);
}
