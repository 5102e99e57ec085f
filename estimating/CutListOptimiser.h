#pragma once

#include "core/Failures.h"
#include "estimating/StockBar.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class PartPieces;
class QProgressDialog;
class QSqlQuery;
class QWidget;

// Cuts the aluminium pieces of a run, the rows of TempParts on the Material connection, from
// stock bars: one bar at a time for one part number, greedily or by the fullest pattern,
// removing each piece it places. What stays in TempParts is the oversize material.
//
// A run lasts from one resetTempParts() to the next. A statement that fails stops the run:
// the bar it belonged to is rolled back and dropped, one failure is kept for the caller to
// show (takeFailures()), aborted() is set and every later fill of the run returns at once.
class CutListOptimiser : public QObject
{
    Q_OBJECT

public:
    enum class Method { None, BiggestFirst, BestFit };

    // Added to every piece placed in a bar, the last one too (3/16").
    static constexpr double Kerf = 4.7625;

    // The progress dialog is window-modal on `dialogWindow`.
    explicit CutListOptimiser(QWidget *dialogWindow = nullptr, QObject *parent = nullptr);
    ~CutListOptimiser() override;

    // The method the two radio buttons choose: None unless exactly one is checked.
    static Method methodFor(bool biggestChecked, bool bestChecked);

    // Options, read when each operation runs.
    void setMethod(Method method) { m_method = method; }
    Method method() const { return m_method; }
    void setShowPrepCodes(bool show) { m_showPrep = show; }
    bool showPrepCodes() const { return m_showPrep; }
    void setMetric(bool metric) { m_metric = metric; }
    bool isMetric() const { return m_metric; }

    // Set by Abort in the progress dialog and by a failed statement; cleared only by the caller.
    bool aborted() const { return m_aborted; }
    void setAborted(bool aborted) { m_aborted = aborted; }
    // The run stopped on a failed statement (its failure is kept once for takeFailures()).
    bool databaseFailed() const { return m_failed; }
    QString lastError() const { return m_lastError; }
    // The failures kept since the last call, for the caller to show; the list is then empty.
    Failures takeFailures();

    // Starts a run: empties TempParts and copies parts into it (only `partnum`'s rows when it
    // is not empty). A row of a cut piece (length > 1) with a whole count n > 1 becomes n rows
    // of count 1 in its place, since a bar removes one row per piece. False with lastError()
    // when a statement failed.
    bool resetTempParts(const QString &partnum = QString());
    // Replaces `partnum`'s rows of TempParts (all rows when empty) by fresh copies from parts,
    // split as above, leaving the other rows alone; the run goes on.
    bool reloadTempParts(const QString &partnum);

    // Fills one bar of `bar.partnum` and `bar.supplier` from TempParts and commits its pieces.
    // `bar.cuts` may hold the previous bar's pattern, tried again first by Best Fit. True when
    // a bar was filled and committed; its stockLength is then the length used.
    bool fillStockBar(StockBar &bar);

    // Removes the pieces of `bar.cuts` from TempParts and labels them, all or none.
    bool commitCuts(StockBar &bar, QSqlQuery &query);

    // Every bar for one part number (every cut-list part number when empty) at `stockLength`
    // (0: each part's standard stock length), with a progress dialog whose Abort returns the
    // bars made so far. A part's rows are read once for all its bars: nothing else may change
    // them until it returns.
    QList<StockBar> optimizePart(const QString &partnum, double stockLength);

    // The progress dialog of the running optimizePart(), else null.
    QProgressDialog *progressDialog() const;

Q_SIGNALS:
    // optimizePart() has appended its `bars`-th bar.
    void barAdded(const StockBar &bar, int bars);

private:
    struct WorkEntry
    {
        QString partnum;
        QString supplier;
        QString description;
    };
    struct Candidate
    {
        double length = 0;
        int count = 0;
    };

    bool copyParts(const QString &partnum, bool deleteAll);
    bool fillBar(StockBar &bar, PartPieces &pieces);
    bool commit(StockBar &bar, PartPieces &pieces, QSqlQuery &query);
    bool candidates(const PartPieces &pieces, QList<Candidate> &rows, double &stock);
    void biggestFirst(StockBar &bar, const QList<Candidate> &rows, double stock) const;
    bool bestFit(StockBar &bar, const QList<Candidate> &rows, double stock) const;
    void startProgress();
    // The part numbers, suppliers and descriptions of TempParts the run cuts.
    QList<WorkEntry> workEntries(const QString &partnum, double stockLength);
    void fail(const QString &error);
    QString lengthText(double mm) const;

    QPointer<QWidget> m_dialogWindow;
    QPointer<QProgressDialog> m_progress;
    Method m_method = Method::BiggestFirst;
    bool m_showPrep = true;
    bool m_metric = false;
    bool m_aborted = false;
    bool m_failed = false;
    QString m_lastError;
    Failures m_failures;
};
