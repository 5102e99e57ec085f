#pragma once

#include <QObject>

class DXF_Section;

// One R12 (AC1009) drawing: owns its sections, which are written in the order they were made,
// and hands out the entity handles.
class MvDxf : public QObject
{
    Q_OBJECT
public:
    MvDxf();

    // Makes HEADER, TABLES (VPORT with its extents, STYLE) and ENTITIES on a fresh document and
    // returns ENTITIES for the items to fill; nullptr if the document already has content.
    DXF_Section *buildStandardDocument();

    // The next handle; handles are never reused within a document.
    int takeHandle();
    int nextHandle() const { return m_nextHandle; }

    // The whole file: Latin-1, "\n" line ends.
    QByteArray toBytes() const;

    // Replaces fileName only with a complete file; false (and the reason) when opening,
    // writing or committing fails.
    bool write(const QString &fileName, QString *errorMessage = nullptr) const;

private:
    int m_nextHandle = 1;
};
