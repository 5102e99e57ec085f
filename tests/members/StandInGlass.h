#pragma once

#include "scene/FrameItem.h"

#include <QPointer>

// Stands in for a pane of glass until the glass item is built: it fills the opening around a
// point, enters the connected lists of its four members, follows them, and finds them again by
// where it stands (connect(), also after a rebuild). It writes itself as class "Glass" and the
// factory builds it for that tag while registered.
class StandInGlass : public FrameItem
{
public:
    static void registerKind();
    static void unregisterKind();

    explicit StandInGlass(Window *window);
    ~StandInGlass() override;

    FrameItem *above() const { return m_above; }
    FrameItem *below() const { return m_below; }
    FrameItem *leftMember() const { return m_left; }
    FrameItem *rightMember() const { return m_right; }

    using FrameItem::connect;
    bool connect() override;
    QStringList dumpData(QXmlStreamWriter *writer) override;
    void dumpDataDom(QDomElement &element) override;
    bool processXML(const QDomElement &element) override;
    bool postProcessXML() override;

private:
    void detach();
    void place();

    QPointer<FrameItem> m_above;
    QPointer<FrameItem> m_below;
    QPointer<FrameItem> m_left;
    QPointer<FrameItem> m_right;
};
