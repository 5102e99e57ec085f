#pragma once

#include <QString>
#include <QStringList>

class CostItem;
class CostSheet;
class QWidget;

namespace FramorTest {

// A fresh "Estimate" file in the test's temporary directory; false with the error.
bool openCostStore(QString *error);
// Reopens the same file, as at a restart.
bool reopenCostStore(QString *error);

// Template rows "category|label|tax1exempt|tax2exempt", replacing the template.
bool setTemplate(const QStringList &rows);
// Cost rows "jobid|category|label|amount", added.
bool addCosts(const QStringList &rows);
// Runs a statement on the store.
bool runSql(const QString &statement);

// "jobid|category|label|cents" of every stored amount, in order.
QStringList storedCosts();
// "category|label|tax1exempt|tax2exempt" of the template, in order.
QStringList templateRows();

void setTaxes(const QString &name1, const QString &rate1, const QString &name2,
              const QString &rate2);

// The amount field of that category and item label on the sheet, or null.
CostItem *amountField(const QWidget *sheet, const QString &category, const QString &label);
// Types the text into a cleared field and presses Return.
void enterAmount(CostItem *field, const QString &text);

} // namespace FramorTest
