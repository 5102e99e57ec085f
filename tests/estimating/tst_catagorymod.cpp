/*
 * Tests the dialog that edits the cost template: what it shows on opening, what its buttons do to
 * the tree and to the stored rows, and how it works with a cost sheet. Most editing cases are
 * lists of small text commands that one test function plays against a new dialog. It then compares
 * both the tree and the table, so a change that reaches just one of them fails. Each case starts
 * from the same three template rows in a fresh store.
 */
#include "estimating/Catagorymod.h"
#include "estimating/CostItem.h"
#include "estimating/CostSheet.h"
#include "tests/estimating/CostFixture.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

using namespace FramorTest;

namespace {

// The rows stand in the order templateRows sorts them, so the list also serves as the expected
// table. The 2 checks that a flag other than 0 and 1 shows as Yes and stays 2 in a row nobody
// edits.
const QStringList fixture = {"Glass|IGU|0|2", "Glass|Sealant|1|0", "Labour|Install|0|0"};

// Category entries as "category", item entries as "category/label/tax1/tax2", in tree order.
QStringList treeText(const QTreeWidget *tree)
{
    QStringList entries;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *category = tree->topLevelItem(i);
        entries << category->text(0);
        for (int j = 0; j < category->childCount(); ++j) {
            const QTreeWidgetItem *item = category->child(j);
            // A category's name is in column 0 of its own entry, while an item has its label and
            // tax flags in columns 1 to 3.
            entries << QStringList{category->text(0), item->text(1), item->text(2), item->text(3)}
                           .join('/');
        }
    }
    return entries;
}

// Finds "Glass" as a category entry and "Glass/IGU" as the item below it, or returns null. The
// comparison respects case, so "glass" and "Glass" are two entries.
QTreeWidgetItem *entry(QTreeWidget *tree, const QString &path)
{
    const QStringList parts = path.split('/');
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *category = tree->topLevelItem(i);
        if (category->text(0) != parts[0])
            continue;
        if (parts.size() == 1)
            return category;
        for (int j = 0; j < category->childCount(); ++j)
            if (category->child(j)->text(1) == parts[1])
                return category->child(j);
    }
    return nullptr;
}

// Describes a tab as its title and the object names of its amount fields, such as
// "Glass:Sealant_costItem,Unit_costItem", so two sheets can be compared as lists.
QStringList sheetLayout(const CostSheet &sheet)
{
    QStringList layout;
    const auto *tabs = sheet.findChild<QTabWidget *>("categoryList");
    for (int i = 0; i < tabs->count(); ++i) {
        QStringList names;
        for (const CostItem *field : tabs->widget(i)->findChildren<CostItem *>())
            names << field->objectName();
        layout << tabs->tabText(i) + ":" + names.join(',');
    }
    return layout;
}

} // namespace

// The slots run in any order: init gives each of them, and each data row, a new store with the
// fixture template.
class CatagorymodTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QString error;
        QVERIFY2(openCostStore(&error), qPrintable(error));
        QVERIFY(setTemplate(fixture));
        // The settings outlast the store, so they are put back here after a test that changed
        // them.
        setTaxes("GST", "5", "PST", "7.5");
    }

    void load_data()
    {
        QTest::addColumn<QString>("tax1");
        QTest::addColumn<QString>("tax2");
        QTest::newRow("named") << "GST"
                               << "PST";
        // With an empty name the captions must still be built, as " Exempt" with its leading
        // space.
        QTest::newRow("unnamed") << ""
                                 << "";
    }

    void load()
    {
        QFETCH(QString, tax1);
        QFETCH(QString, tax2);
        setTaxes(tax1, "5", tax2, "7.5");
        Catagorymod dialog;
        auto *tree = dialog.findChild<QTreeWidget *>("categories");
        QCOMPARE(treeText(tree), (QStringList{"Glass", "Glass/IGU/No/Yes", "Glass/Sealant/Yes/No",
                                              "Labour", "Labour/Install/No/No"}));
        QCOMPARE(tree->headerItem()->text(2), tax1 + " Exempt");
        QCOMPARE(tree->headerItem()->text(3), tax2 + " Exempt");
        QCOMPARE(dialog.findChild<QCheckBox *>("tax1exempt")->text(), tax1 + " Exempt");
        QCOMPARE(dialog.findChild<QCheckBox *>("tax2exempt")->text(), tax2 + " Exempt");
        auto *box = dialog.findChild<QComboBox *>("catagory");
        // The template has three rows but two categories, so Glass must be listed once.
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QStringLiteral("Glass"));
        QCOMPARE(box->itemText(1), QStringLiteral("Labour"));
        QCOMPARE(box->currentText(), QStringLiteral("Glass"));
    }

    void steps_data()
    {
        // Each case gives the commands to play, the tree expected afterwards and the rows expected
        // in the table. The tree keeps the order of entry, while the rows are sorted, so a new
        // category can stand last in one and first in the other.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("rows");

        const QStringList tree = {"Glass", "Glass/IGU/No/Yes", "Glass/Sealant/Yes/No", "Labour",
                                  "Labour/Install/No/No"};
        QTest::newRow("new category")
            << QStringList{"category:Doors", "label:Frame", "tax1:1", "submit"}
            << tree + QStringList{"Doors", "Doors/Frame/Yes/No"}
            << QStringList{"Doors|Frame|1|0"} + fixture;
        // Submitting a category and label that exist must change their flags in place, without a
        // second row.
        QTest::newRow("existing pair")
            << QStringList{"current:Glass/IGU", "tax1:1", "tax2:0", "submit"}
            << QStringList{"Glass", "Glass/IGU/Yes/No", "Glass/Sealant/Yes/No", "Labour",
                           "Labour/Install/No/No"}
            << QStringList{"Glass|IGU|1|0", "Glass|Sealant|1|0", "Labour|Install|0|0"};
        // Names differing in case are separate rows; "glass" sorts after "Labour" because capitals
        // come before small letters.
        QTest::newRow("letter case") << QStringList{"category:glass", "label:IGU", "submit"}
                                     << tree + QStringList{"glass", "glass/IGU/No/No"}
                                     << fixture + QStringList{"glass|IGU|0|0"};
        // Delete goes by the entry selected in the tree, not by the text in the label field: IGU
        // is removed and Sealant stays.
        QTest::newRow("delete after editing the label")
            << QStringList{"current:Glass/IGU", "label:Sealant", "delete"}
            << QStringList{"Glass", "Glass/Sealant/Yes/No", "Labour", "Labour/Install/No/No"}
            << QStringList{"Glass|Sealant|1|0", "Labour|Install|0|0"};
        // A category entry has no template row of its own, so deleting it must change nothing.
        QTest::newRow("delete a category entry")
            << QStringList{"current:Glass", "delete"} << tree << fixture;
        // Removing its last item leaves the Labour entry in the tree, and the second delete finds
        // no item to remove.
        QTest::newRow("delete twice")
            << QStringList{"current:Labour/Install", "delete", "delete"}
            << QStringList{"Glass", "Glass/IGU/No/Yes", "Glass/Sealant/Yes/No", "Labour"}
            << QStringList{"Glass|IGU|0|2", "Glass|Sealant|1|0"};
        // A category typed by hand must come back into the box when its entry is selected again,
        // so that the next submit changes the same row instead of adding one.
        QTest::newRow("typed category")
            << QStringList{"category:Doors",      "label:Frame",  "submit", "current:Glass/IGU",
                           "current:Doors/Frame", "expect:Doors", "tax2:1", "submit"}
            << tree + QStringList{"Doors", "Doors/Frame/No/Yes"}
            << QStringList{"Doors|Frame|0|1"} + fixture;
        // Empty names are accepted: the category shows as "" and its item as "//No/No", two empty
        // names followed by the flags.
        QTest::newRow("empty category and label")
            << QStringList{"category:", "label:", "submit"} << tree + QStringList{"", "//No/No"}
            << QStringList{"||0|0"} + fixture;
        // The trigger makes the database refuse the insert, and the tree must then not show an
        // entry that was never stored.
        QTest::newRow("failing statement")
            << QStringList{"sql:create trigger refuse before insert on costtemplate "
                           "begin select raise(abort, 'refused'); end",
                           "category:Doors", "label:Frame", "submit"}
            << tree << fixture;
    }

    void steps()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, tree);
        QFETCH(QStringList, rows);

        Catagorymod dialog;
        auto *view = dialog.findChild<QTreeWidget *>("categories");
        auto *box = dialog.findChild<QComboBox *>("catagory");
        for (const QString &step : steps) {
            const QString command = step.section(':', 0, 0);
            // The value runs from the first colon to the end, so "category:" gives an empty text
            // and a command without a colon gives one too.
            const QString value = step.section(':', 1);
            if (command == "current") {
                QTreeWidgetItem *item = entry(view, value);
                QVERIFY2(item, qPrintable(step));
                // Selecting an entry has to fill the category and label, since the "existing pair"
                // case submits without typing either.
                view->setCurrentItem(item);
            } else if (command == "category") {
                // This sets the text alone, so it works for a category that the list doesn't have
                // yet.
                box->setEditText(value);
            } else if (command == "label") {
                dialog.findChild<QLineEdit *>("costitem")->setText(value);
            } else if (command == "tax1" || command == "tax2") {
                dialog.findChild<QCheckBox *>(command + "exempt")->setChecked(value == "1");
            } else if (command == "submit") {
                dialog.findChild<QPushButton *>("pushButton29")->click();
            } else if (command == "delete") {
                dialog.findChild<QPushButton *>("del_btn")->click();
            } else if (command == "expect") {
                QCOMPARE(box->currentText(), value);
            } else if (command == "sql") {
                QVERIFY(runSql(value));
            } else {
                // A misspelt command fails the test instead of being passed over.
                QFAIL(qPrintable(step));
            }
        }
        QCOMPARE(treeText(view), tree);
        QCOMPARE(templateRows(), rows);
    }

    void okCloses()
    {
        Catagorymod dialog;
        dialog.show();
        dialog.findChild<QPushButton *>("buttonOk")->click();
        QVERIFY(!dialog.isVisible());
    }

    void secondDialogReplacesFirst()
    {
        CostSheet sheet;
        // The sheet is on the stack, so closing it must not delete it.
        sheet.setAttribute(Qt::WA_DeleteOnClose, false);
        auto *button = sheet.findChild<QPushButton *>("mod_cat_btn");
        button->click();
        // The pointer turns null when the dialog is destroyed. No event loop runs between the
        // clicks, so the second click itself has to delete the first dialog.
        QPointer<Catagorymod> first = sheet.categoriesDialog();
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->parent(), &sheet);
        button->click();
        QVERIFY(!first);
        QVERIFY(sheet.categoriesDialog() && sheet.categoriesDialog()->isVisible());
        QCOMPARE(sheet.findChildren<Catagorymod *>().size(), 1);
    }

    // The dialog's edits must show in a sheet made afterwards and leave the sheet that is already
    // open as it was.
    void nextSheetFollows()
    {
        CostSheet open;
        open.setAttribute(Qt::WA_DeleteOnClose, false);
        const QStringList before = sheetLayout(open);
        Catagorymod dialog(&open);
        auto *view = dialog.findChild<QTreeWidget *>("categories");
        auto *label = dialog.findChild<QLineEdit *>("costitem");
        auto *box = dialog.findChild<QComboBox *>("catagory");
        auto *submit = dialog.findChild<QPushButton *>("pushButton29");
        auto *remove = dialog.findChild<QPushButton *>("del_btn");
        box->setEditText("Doors");
        label->setText("Frame");
        submit->click();
        view->setCurrentItem(entry(view, "Glass/IGU"));
        // A changed label makes a new pair, so submit adds Glass/Unit beside Glass/IGU; IGU is
        // then deleted on its own.
        label->setText("Unit");
        submit->click();
        view->setCurrentItem(entry(view, "Glass/IGU"));
        remove->click();
        view->setCurrentItem(entry(view, "Labour/Install"));
        remove->click();

        CostSheet next;
        next.setAttribute(Qt::WA_DeleteOnClose, false);
        // Labour has lost its only item and therefore gets neither a tab nor a totals field.
        QCOMPARE(sheetLayout(next),
                 (QStringList{"Totals - Summary:Doors_totals,Glass_totals,TOTAL",
                              "Doors:Frame_costItem", "Glass:Sealant_costItem,Unit_costItem"}));
        QCOMPARE(sheetLayout(open), before);
        // Summary, Glass and Labour make three tabs; the count shows that the comparison above
        // wasn't between two empty lists.
        QCOMPARE(before.size(), 3);
    }
};

FRAMOR_TEST_MAIN(CatagorymodTest)
#include "tst_catagorymod.moc"
