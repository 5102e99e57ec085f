#pragma once

#include "scene/FrameItem.h"

// An item kind for tests only, registered under its own tag: a settable rectangle, a detail
// that loads the item's parameters, and one neighbour written by name and relinked after a
// rebuild. Like a member it can report itself as a frame member, and its destructor calls back
// into its window.
class TestItem : public FrameItem
{
    Q_OBJECT
    Q_PROPERTY(QString note READ note WRITE setNote)
public:
    enum { Type = FirstOtherItemType };
    int type() const override { return Type; }

    static const char *const tag;
    static void registerKind();

    explicit TestItem(Window *window);
    ~TestItem() override;

    void setSize(qreal width, qreal height) { setRect(QRectF(0, 0, width, height)); }
    void setDetail(const QString &detail);
    QString detail() const override { return m_detail; }
    qreal length() const override { return rect().height(); }
    qreal width() const override { return rect().width(); }

    FrameItem *neighbour() const { return m_neighbour; }
    void setNeighbour(FrameItem *neighbour);
    // Reports the item to its window's frame rectangle now and after every move.
    void makeFrameMember();

    QString note() const { return m_note; }
    void setNote(const QString &note) { m_note = note; }

    void dumpData(XmlWriter *writer) override;
    void dumpDataDom(QDomElement &element) override;
    bool processXML(const QDomElement &element) override;
    bool postProcessXML() override;

public Q_SLOTS:
    void connect(FrameItem *item) override;
    void disconnectItem(FrameItem *item) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    QString m_detail;
    QString m_note;
    QString m_neighbourName;
    QPointer<FrameItem> m_neighbour;
    bool m_frameMember = false;
};
