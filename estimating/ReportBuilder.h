#pragma once

#include "estimating/StockBar.h"

#include <QList>
#include <QString>
#include <QStringList>

class Failures;
class QSqlQuery;
class QTextDocument;
class Window;

// Builds the seven report documents of an optimisation run from the working tables of
// Material (parts, TempParts, products) and the run's state. Every builder returns a new
// document without a parent; the caller owns it.
class ReportBuilder
{
public:
    // What the summary report shows of one window.
    struct WindowFacts
    {
        QString id;
        QString series;
        int count = 1;
        double width = 0;
        double height = 0;
        bool inner = false;
        bool rain = false;
        bool vapour = false;
        bool pvcFiller = false;
    };
    static WindowFacts factsOf(const Window &window);

    // The current job's name, empty when there is none.
    QString jobName;
    // Ids of the run's windows, in collecting order.
    QStringList windowNames;
    // All windows handed to the wizard.
    QList<WindowFacts> windows;
    // The bars of the run, for the material list.
    QList<StockBar> stockBars;
    bool metric = false;

    QTextDocument *cutListReport(const QList<StockBar> &bars) const;
    QTextDocument *glassReport() const;
    QTextDocument *hardwareReport() const;
    QTextDocument *materialListReport() const;
    QTextDocument *doorVentReport() const;
    QTextDocument *summaryReport(const QStringList &names) const;
    // The pieces left in TempParts; a failed read adds its warning to `failures`.
    QTextDocument *overSizeReport(Failures &failures) const;

    // "W1-(2), W2-(1)": the windows holding pieces of `partnum` within 1 mm of the size.
    QString windowsWithSize(double width, double length, const QString &partnum) const;

    // A length as the documents write it: whole millimetres (halves away from zero) or
    // imperial text.
    QString lengthText(double mm) const;
    // Square metres, or square feet when imperial, six digits and never in exponent form.
    QString areaText(double squareMetres) const;

private:
    // The part, size, count, supplier and description table of the query's rows under the
    // title (its %1 the job name), across the page when `fullWidth`.
    QTextDocument *partTableReport(const QString &title, QSqlQuery &query, bool fullWidth) const;
};
