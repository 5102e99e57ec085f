#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class DXF_Section;
class MvDxf;
class QPointF;

// One entity of a section: its lines, group code and value alternating. Its handle comes from
// the document that owns the section.
class DXF_Item : public QObject
{
    Q_OBJECT
public:
    explicit DXF_Item(DXF_Section *section);

    int handleNumber() const { return m_handleNumber; }
    // Upper-case hexadecimal without leading zeros.
    QString handle() const;
    MvDxf *document() const;

    // Each builder adds one entity and an item holds one. They return false and add nothing
    // on a second call, on a coordinate that is not finite, or for a text that would draw
    // nothing (no visible character, or a height that is not finite and positive).
    bool rectangle(double x1, double y1, double x2, double y2);
    // Types 0 and 1: lines from the left (right) corners to the middle of the opposite edge;
    // 3 and 4: from the lower (upper) corners; any other type: the polyline without vertices.
    bool ventSymbol(double x1, double y1, double x2, double y2, int type);
    // Type 2: one leaf of a pair with a centre line; 0 as vent 0; any other as vent 1.
    bool doorSymbol(double x1, double y1, double x2, double y2, int type);
    // Centred on (x, y). Control characters become blanks, characters outside Latin-1 '?'.
    bool text(double x, double y, const QString &text, double height);

    virtual QStringList toStringList() const;

protected:
    QStringList m_lines;

private:
    bool polyline(const QList<QPointF> &vertices);
    void vertex(double x, double y);
    QString newHandle();

    QPointer<MvDxf> m_document;
    int m_handleNumber = 0;
};
