#pragma once

#include <QListWidget>
#include <QPoint>
#include <QPointer>

class Job;
class QLineEdit;

// A component palette: the catalogue details of one part type in the current series. Dragging
// an entry carries "<palette name>,<detail>" as plain text to an elevation view.
class ListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit ListWidget(QWidget *parent = nullptr);

    QString seriesName() const { return m_seriesName; }
    QString component() const { return m_component; }
    // The open label editor, or null.
    QLineEdit *labelEditor() const;

public Q_SLOTS:
    void setSeriesName(const QString &series) { m_seriesName = series; }
    void setComponent(const QString &component) { m_component = component; }
    // Refills the palette from assemblyconnections; a failing statement lists nothing. The
    // glass palette shows the current job's labels in place of their details.
    void getItems();
    // Opens a one-line editor for the current entry's label at the context menu's place.
    void changeLabel();
    // Takes the editor's text as the label of the entry the editor was opened for, and keeps
    // it in the current job's glass types (nothing is kept without a job).
    void newLabel();

Q_SIGNALS:
    // The current job's glass types give the detail a new label.
    void glassLabelChanged(const QString &detail);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;

private:
    void showGlassLabels();
    // Replaces the detail's glass type in place, or appends one.
    static void storeGlassLabel(Job *job, const QString &detail, const QString &label);
    void closeLabelEditor();

    QString m_seriesName;
    QString m_component;
    QPointer<QLineEdit> m_labelEditor;
    QPoint m_menuPos;
    // The entry being relabelled; the editor is closed before entries are removed.
    QListWidgetItem *m_labelEntry = nullptr;
};
