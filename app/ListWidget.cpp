/*
 * Fills a palette with the details of one series and part type, and lets the user relabel glass.
 * Each entry carries two texts: the shown one, which may be a label, and the catalogue detail
 * under Qt::UserRole, which drags and label storage use. A new label goes from the menu through a
 * small editor into the job, and the next fill reads it back from there.
 */
#include "app/ListWidget.h"

#include "app/service/Job.h"
#include "core/Logging.h"
#include "scene/Material.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

ListWidget::ListWidget(QWidget *parent)
    : QListWidget(parent)
{
}

QLineEdit *ListWidget::labelEditor() const
{
    return m_labelEditor;
}

void ListWidget::getItems()
{
    // The editor must go first: clear() deletes the entries, and m_labelEntry may point at one of
    // them.
    closeLabelEditor();
    clear();
    QSqlQuery q(materialDatabase());
    q.prepare(QStringLiteral("select distinct detail from assemblyconnections "
                             "where series = ? and partType = ? order by detail"));
    q.addBindValue(m_seriesName);
    q.addBindValue(m_component);
    if (!q.exec()) {
        qCDebug(lcShell) << q.lastError().text();
        return;
    }
    // NULL and empty text are distinct rows in SQL but both read as an empty QString, so the set
    // keeps the second out.
    QSet<QString> listed;
    while (q.next()) {
        const QString detail = q.value(0).toString();
        if (listed.contains(detail))
            continue;
        listed.insert(detail);
        qCDebug(lcShell) << detail;
        auto *entry = new QListWidgetItem(detail, this);
        entry->setData(Qt::UserRole, detail);
    }
    if (m_component == QLatin1String("Glass"))
        showGlassLabels();
}

// Rows are matched on their shown text, so this relies on a fresh fill, where the text is still
// the detail. With "G1::Clear" in the job, the row "G1" then reads "Clear".
void ListWidget::showGlassLabels()
{
    const Job *job = currentJob();
    if (!job)
        return;
    for (const QString &glassType : job->glassTypes) {
        const QStringList pair = glassType.split(QStringLiteral("::"));
        const QString detail = pair.at(0);
        for (int row = 0; row < count(); ++row) {
            if (item(row)->text() == detail) {
                // Only the text: the drag data stays the catalogue detail.
                item(row)->setText(pair.value(1));
                break;
            }
        }
    }
}

void ListWidget::contextMenuEvent(QContextMenuEvent *event)
{
    const QListWidgetItem *entry = currentItem();
    if (!entry || m_component != QLatin1String("Glass") ||
        entry->data(Qt::UserRole).toString().contains(QLatin1String("Spand")))
        return;
    // Kept so that changeLabel can open the editor where the menu was.
    m_menuPos = event->globalPos();
    QMenu menu(this);
    QAction *change = menu.addAction(QStringLiteral("Change Label"));
    connect(change, &QAction::triggered, this, &ListWidget::changeLabel);
    menu.exec(m_menuPos);
}

void ListWidget::changeLabel()
{
    QListWidgetItem *entry = currentItem();
    if (!entry)
        return;
    closeLabelEditor();
    // A window of its own that goes with the palette and never keeps the program running.
    auto *editor = new QLineEdit(this);
    editor->setWindowFlag(Qt::Window);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setAttribute(Qt::WA_QuitOnClose, false);
    // Only Return stores the text; closing the editor window leaves the label as it was.
    connect(editor, &QLineEdit::returnPressed, this, &ListWidget::newLabel);
    m_labelEditor = editor;
    m_labelEntry = entry;
    editor->setText(entry->text());
    editor->move(m_menuPos);
    editor->show();
}

void ListWidget::newLabel()
{
    if (!m_labelEditor)
        return;
    // Entry and text are taken out before closeLabelEditor, which clears both members.
    QListWidgetItem *entry = m_labelEntry;
    const QString label = m_labelEditor->text();
    closeLabelEditor();
    if (!entry)
        return;
    entry->setText(label);
    // The label lives in the job, so the next refresh and the job file have it.
    if (Job *job = currentJob()) {
        const QString detail = entry->data(Qt::UserRole).toString();
        storeGlassLabel(job, detail, label);
        // Sent after the job holds the label, so receivers that look there find the new one.
        Q_EMIT glassLabelChanged(detail);
    }
}

// Keeps one text per detail: storing "Grey" for "G1" turns "G1::Clear" into "G1::Grey" in place,
// and an unlisted detail is appended.
void ListWidget::storeGlassLabel(Job *job, const QString &detail, const QString &label)
{
    const QString glassType = detail + QStringLiteral("::") + label;
    for (QString &existing : job->glassTypes) {
        if (existing.split(QStringLiteral("::")).at(0) == detail) {
            existing = glassType;
            return;
        }
    }
    job->glassTypes.append(glassType);
}

void ListWidget::closeLabelEditor()
{
    m_labelEntry = nullptr;
    if (m_labelEditor) {
        // Cut off before closing, so that the dying editor can no longer call newLabel.
        m_labelEditor->disconnect(this);
        m_labelEditor->close(); // deleted on close, once control is back in the event loop
        m_labelEditor = nullptr;
    }
}

QStringList ListWidget::mimeTypes() const
{
    return {QStringLiteral("text/simple")};
}

// The palette's object name comes first, then the details: "G1" dragged from a palette named
// "Glass" gives "Glass,G1", whatever label is shown.
QMimeData *ListWidget::mimeData(const QList<QListWidgetItem *> &items) const
{
    QStringList parts{objectName()};
    for (const QListWidgetItem *item : items)
        parts << item->data(Qt::UserRole).toString();
    auto *data = new QMimeData;
    data->setText(parts.join(QLatin1Char(',')));
    return data;
}
