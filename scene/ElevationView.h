#pragma once

#include <QGraphicsView>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QStringList>

class FrameItem;
class QGraphicsItem;
class QRubberBand;
class Window;
class WindowState;

// The view of one window elevation. It owns its Window (one it makes, or one it is given), turns
// palette drops (and Ctrl+click repeats of the last drop) into items with an "Add Item" command,
// maps the zoom slider to a scale, and draws its own rubber band so that the red item stays red.
class ElevationView : public QGraphicsView
{
    Q_OBJECT
public:
    // True when members joined at their corners close the opening at p in the window (a door's
    // opening: all but its foot), with nothing at p itself.
    static bool openingAt(Window *window, QPointF p, bool door);
    // Records an item made from a palette or by "Add Row": a snapshot, then its "Add Item" from
    // the window as it stood before (`before`).
    static void recordAddition(Window *window, FrameItem *item, const QString &type,
                               const QString &detail, QPointF scenePos, const WindowState &before);
    // createNewItem and, when it made an item, its record (the kind's own, or an "Add Item");
    // the item or null.
    FrameItem *addItem(const QString &type, const QString &detail, QPointF scenePos);

    explicit ElevationView(QWidget *parent = nullptr);
    // Shows `window`, which the view owns from now on.
    explicit ElevationView(Window *window, QWidget *parent = nullptr);
    ~ElevationView() override;

    // The view's scene (hides QWidget::window(), which nothing here uses).
    Window *window() const { return m_window; }
    QString seriesName() const { return m_seriesName; }
    QString windowID() const { return m_windowID; }
    QStringList lastDrop() const { return m_lastDrop; }

    // The zoom slider position of the current scale: the inverse of setScale.
    int scaleValue() const;

public Q_SLOTS:
    // A new item for a palette entry, made by the drop step the entry goes to; null (and
    // nothing made) when the type or detail names no step, or its kind is not registered.
    FrameItem *createNewItem(const QString &type, const QString &detail, QPointF scenePos);
    void multiSelected();
    void setSeriesName(const QString &series) { m_seriesName = series; }
    void setWindowID(const QString &id) { m_windowID = id; }
    void setScale(int value);
    void resetSize();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void selectInBand(const QRect &band);

    Window *m_window = nullptr;
    QPoint m_pressPos;
    QRubberBand *m_rubberBand = nullptr;
    QPointer<FrameItem> m_bandRedItem;
    QList<QGraphicsItem *> m_savedSelection;
    QStringList m_lastDrop;
    bool m_banding = false;
    QString m_seriesName;
    QString m_windowID;
};
