#pragma once

#include "dxf/DXF_Item.h"

// A TABLE of the TABLES section with its single entry. It takes a handle like any item, but
// does not write it.
class DXF_Table : public DXF_Item
{
    Q_OBJECT
public:
    DXF_Table(DXF_Section *section, const QString &name);

    QString name() const { return m_name; }

    // The VPORT corners, written at the end of its entry.
    void setExtents(double x1, double y1, double x2, double y2);
    void addStyle();
    void addVport();

    QStringList toStringList() const override;

private:
    QString m_name;
    double m_x1 = 0;
    double m_y1 = 0;
    double m_x2 = 0;
    double m_y2 = 0;
    double m_lastHeight = 10.0;
};
