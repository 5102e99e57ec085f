#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class MvDxf;

// A SECTION of the drawing. Its groups (header variables) and then its child items are each
// written after the section's introducer line.
class DXF_Section : public QObject
{
    Q_OBJECT
public:
    explicit DXF_Section(MvDxf *document);

    // "HEADER" also builds the header variables.
    void init(const QString &name);

    QString name() const { return m_name; }
    MvDxf *document() const;

    // Stores the group with the current introducer in front of it.
    void addLines(const QStringList &group);

    QStringList toStringList() const;

private:
    void buildHeader();

    QList<QStringList> m_groups;
    QString m_name;
    QString m_introducer = QStringLiteral("  0");
};
