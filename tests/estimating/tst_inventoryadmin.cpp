/*
 * Works the stock editor through its own widgets and checks what a user would see, against a store
 * file that init() deletes and opens anew before each test. Editor looks up the widgets by name
 * and turns the model and the entry into texts joined by '|', so that expected results are plain
 * strings. In the table-driven test, SQL seeds fill the store, scripted steps act on the editor,
 * and the table, the entry and the recorded message boxes are compared at the end.
 */
#include "tests/support/Catalogue.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include "app/Framor.h"
#include "estimating/Inventory.h"
#include "estimating/InventoryAdmin.h"
#include "scene/Material.h"
#include "scene/MeasureWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

using FramorTest::MessageRecorder;

namespace {

// Gives the same path on each call: init() deletes the file there, and piecesSurviveRestart() has
// to open the very file it closed.
QString storePath()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("inventory.db"));
}

// Goes past the editor to the connection named Inventory. The false keeps database() from opening
// a closed connection by itself, so the store has to be open already. error is written only on
// failure.
bool execStore(const QString &sql, QString *error)
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("Inventory"), false));
    if (q.exec(sql))
        return true;
    *error = q.lastError().text() + QStringLiteral(" in ") + sql;
    return false;
}

QStringList items(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

// The editor's widgets, found by their form names.
struct Editor
{
    InventoryAdmin *admin;
    QComboBox *supplier;
    QComboBox *partnum;
    QComboBox *colour;
    QLineEdit *description;
    QSpinBox *count;
    MeasureWidget *length;
    QCheckBox *metric;

    // findChild() gives null where name or type does not match; complete() is there to catch that
    // before a pointer is used.
    explicit Editor(InventoryAdmin *a)
        : admin(a)
        , supplier(a->findChild<QComboBox *>(QStringLiteral("supplierCbx")))
        , partnum(a->findChild<QComboBox *>(QStringLiteral("partnumCbx")))
        , colour(a->findChild<QComboBox *>(QStringLiteral("color")))
        , description(a->findChild<QLineEdit *>(QStringLiteral("description")))
        , count(a->findChild<QSpinBox *>(QStringLiteral("countCbx")))
        , length(a->findChild<MeasureWidget *>(QStringLiteral("length")))
        , metric(a->findChild<QCheckBox *>(QStringLiteral("metric")))
    {
    }

    bool complete() const
    {
        return supplier && partnum && colour && description && count && length && metric;
    }

    QStringList table() const
    {
        QStringList rows;
        const QSqlQueryModel *model = admin->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 5; ++c)
                cells.append(model->record(r).value(c).toString());
            rows.append(cells.join('|'));
        }
        return rows;
    }

    // Same order as a table row, but with the description in place of the length. The entry's
    // length is therefore checked only through what add and del do to the table.
    QString fields() const
    {
        return QStringList{supplier->currentText(), partnum->currentText(),
                           QString::number(count->value()), colour->currentText(),
                           description->text()}
            .join('|');
    }

    // Emits the view's signal directly, so the window need not be shown. The row must exist, or
    // the index sent is invalid.
    void click(int row) { Q_EMIT admin->inventoryView()->clicked(admin->model()->index(row, 0)); }

    // The entry reads its fields back, as it does once the user touches them.
    void reread()
    {
        auto *fraction = length->findChild<QComboBox *>(QStringLiteral("fraction"));
        // Sent by hand because the box emits activated only for a user's choice. The index stays
        // the same, so nothing but the reading back can change the measure.
        Q_EMIT fraction->activated(fraction->currentIndex());
    }

    void press(const char *button)
    {
        admin->findChild<QPushButton *>(QLatin1String(button))->click();
    }
};

} // namespace

class TestInventoryAdmin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row too, so each row of editing() begins with an empty
    // stock.
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("inventory-admin.sql"), &error),
                 qPrintable(error));
        // Closed before the file is removed, since some platforms refuse to delete an open file.
        // The result of remove() is not checked: on a first run there is no file.
        Inventory::close();
        QFile::remove(storePath());
        QVERIFY2(Inventory::open(storePath(), &error), qPrintable(error));
    }

    void cleanup()
    {
        Inventory::close();
        Material::close();
    }

    void opensFromMainWindow()
    {
        Framor framor;
        framor.startup();
        framor.show();
        auto *action = framor.findChild<QAction *>(QStringLiteral("actionStockInventory"));
        QVERIFY(action);
        action->trigger();
        QPointer<InventoryAdmin> first = framor.inventoryWindow();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        // Without a parent the editor is a window of its own, and with WA_QuitOnClose off it does
        // not keep the application running once the main window is closed.
        QVERIFY(!first->parent());
        QVERIFY(!first->testAttribute(Qt::WA_QuitOnClose));
        QCOMPARE(first->windowTitle(), QStringLiteral("InventoryAdmin"));

        const Editor editor(first);
        QVERIFY(editor.complete());
        // Capitals sort before small letters, and ACME and acme are two suppliers. The part list
        // holds only the parts of the supplier shown, ACME.
        QCOMPARE(items(editor.supplier), (QStringList{"ACME", "BETA", "acme"}));
        QCOMPARE(items(editor.partnum), (QStringList{"AL-100", "AL-200"}));
        QCOMPARE(editor.description->text(), QStringLiteral("Sill"));
        QCOMPARE(items(editor.colour), InventoryAdmin::colours());
        QCOMPARE(InventoryAdmin::colours(),
                 (QStringList{"Clear", "Lt Bronze", "Dk Bronze", "Black", "Champange"}));
        QVERIFY(editor.metric->isChecked());
        QVERIFY(editor.length->isMetric());
        QCOMPARE(editor.count->maximum(), 9999);
        QStringList headers;
        for (int c = 0; c < first->model()->columnCount(); ++c)
            headers.append(first->model()->headerData(c, Qt::Horizontal).toString());
        QCOMPARE(headers,
                 (QStringList{"Supplier", "Part Number", "Count", "Color", "Length(mm)"}));

        // A second opening replaces the editor; closing the main window closes the new one.
        action->trigger();
        // The QPointer has to be null as soon as trigger() returns, as this test runs no event
        // loop that could carry out a delayed deletion.
        QVERIFY(!first);
        InventoryAdmin *second = framor.inventoryWindow();
        QVERIFY(second && second->isVisible());
        framor.close();
        QVERIFY(!second->isVisible());
    }

    // seed holds SQL run before the editor is made, steps the script that editing() plays, table
    // and fields the state at the end. box is the start of the one message expected; left empty,
    // it means that no box may come up.
    void editing_data()
    {
        QTest::addColumn<QStringList>("seed");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("box");

        const QString insert = QStringLiteral("insert into stock values ('%1')");
        // Turns ACME|AL-200|4|Black|2000 into values ('ACME', 'AL-200', '4', 'Black', '2000').
        const auto row = [insert](const QString &values) {
            return insert.arg(QString(values).replace('|', QStringLiteral("', '")));
        };
        QTest::newRow("add") << QStringList()
                             << QStringList{"part AL-200", "count 4", "colour Black",
                                            "length 2000", "add"}
                             << QStringList{"ACME|AL-200|4|Black|2000"}
                             << "ACME|AL-200|4|Black|Jamb" << QString();
        QTest::newRow("other supplier's parts")
            << QStringList() << QStringList{"supplier BETA", "count 2", "length 500", "add"}
            << QStringList{"BETA|B-1|2|Clear|500"} << "BETA|B-1|2|Clear|Beta head" << QString();
        // Supplier, part, colour and length identify a piece. The count does not, so adding with 9
        // turns the 4 into 9 and leaves one row.
        QTest::newRow("same key changes the count")
            << QStringList{row("ACME|AL-200|4|Black|2000")}
            << QStringList{"click 0", "count 9", "add"} << QStringList{"ACME|AL-200|9|Black|2000"}
            << "ACME|AL-200|9|Black|Jamb" << QString();
        // 1234.5678 is kept at six significant digits, as 1234.57, and the row picked at that
        // rounded length must still be found by del.
        QTest::newRow("six digits, then deleted")
            << QStringList()
            << QStringList{"length 1234.5678", "add", "table ACME|AL-100|0|Clear|1234.57",
                           "click 0", "del"}
            << QStringList() << "ACME|AL-100|0|Clear|Sill" << QString();
        // 100 mm is no whole 32nd of an inch: the nearest, 3 15/16, is 100.0125 mm. After reread
        // the fields may give such a rounded value, yet del has to hit the row picked at 100.
        QTest::newRow("inches: picked row deleted")
            << QStringList{row("ACME|AL-100|1|Clear|100")}
            << QStringList{"inches", "click 0", "reread", "del"} << QStringList()
            << "ACME|AL-100|1|Clear|Sill" << QString();
        // The same rounding with add: the picked row's count becomes 3, and no second row with a
        // rounded length appears.
        QTest::newRow("inches: picked row modified")
            << QStringList{row("ACME|AL-100|1|Clear|100")}
            << QStringList{"inches", "click 0", "reread", "count 3", "add"}
            << QStringList{"ACME|AL-100|3|Clear|100"} << "ACME|AL-100|3|Clear|Sill" << QString();
        // 101.6 mm is exactly 4 inches and differs from the picked 100, so here a second row is
        // added and the first one stays.
        QTest::newRow("inches: a new length is its own")
            << QStringList{row("ACME|AL-100|1|Clear|100")}
            << QStringList{"inches", "click 0", "length 101.6", "add"}
            << QStringList{"ACME|AL-100|1|Clear|100", "ACME|AL-100|1|Clear|101.6"}
            << "ACME|AL-100|1|Clear|Sill" << QString();
        // Anodized is not in the list, so the entry showing at that moment, Black, takes its text.
        // The box still has five entries but no longer offers Black.
        QTest::newRow("unknown colour renames the entry shown")
            << QStringList{row("ACME|AL-200|2|Anodized|300")}
            << QStringList{"colour Black", "click 0",
                           "colours Clear|Lt Bronze|Dk Bronze|Anodized|"
                           "Champange"}
            << QStringList{"ACME|AL-200|2|Anodized|300"} << "ACME|AL-200|2|Anodized|Jamb"
            << QString();
        // Supplier and part go blank, while count and colour come from the row. The description
        // stays at Sill, the text shown on opening.
        QTest::newRow("unknown supplier: no current entries")
            << QStringList{row("NOBODY|AL-100|2|Clear|300")} << QStringList{"click 0", "nocurrent"}
            << QStringList{"NOBODY|AL-100|2|Clear|300"} << "||2|Clear|Sill" << QString();
        // ACME stands before acme in the box, so a search that ignored case would stop at the
        // wrong supplier.
        QTest::newRow("supplier matched by case")
            << QStringList{row("acme|L-1|1|Black|10")} << QStringList{"click 0"}
            << QStringList{"acme|L-1|1|Black|10"} << "acme|L-1|1|Black|Lower case supplier"
            << QString();
        QTest::newRow("failing statement")
            << QStringList{"create trigger refuse before insert on stock begin "
                           "select raise(abort, 'pieces are locked'); end"}
            << QStringList{"add"} << QStringList() << "ACME|AL-100|0|Clear|Sill"
            << "warning: InventoryAdmin / The stock list was not changed:\npieces are locked";
    }

    void editing()
    {
        QFETCH(QStringList, seed);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, table);
        QFETCH(QString, fields);
        QFETCH(QString, box);
        QString error;
        for (const QString &sql : seed)
            QVERIFY2(execStore(sql, &error), qPrintable(error));

        // Declared before the editor, so it is in place while the editor is built and is destroyed
        // after it.
        MessageRecorder boxes;
        InventoryAdmin admin;
        Editor editor(&admin);
        QVERIFY(editor.complete());
        for (const QString &step : steps) {
            // The first word selects the action and all that follows the first space is its
            // argument, so colour names such as Lt Bronze stay whole. An unknown word fails the
            // test instead of being passed over.
            const QString word = step.section(' ', 0, 0);
            const QString rest = step.section(' ', 1);
            if (word == "supplier")
                editor.supplier->setCurrentText(rest);
            else if (word == "part")
                editor.partnum->setCurrentText(rest);
            else if (word == "count")
                editor.count->setValue(rest.toInt());
            else if (word == "colour")
                editor.colour->setCurrentText(rest);
            else if (word == "length")
                editor.length->setValue(rest.toDouble());
            else if (word == "inches")
                editor.metric->setChecked(false);
            else if (word == "click")
                editor.click(rest.toInt());
            else if (word == "reread")
                editor.reread();
            else if (word == "add")
                editor.press("addBtn");
            else if (word == "del")
                editor.press("delBtn");
            else if (word == "table")
                QCOMPARE(editor.table(), QStringList{rest});
            else if (word == "colours")
                QCOMPARE(items(editor.colour).join('|'), rest);
            else if (word == "nocurrent")
                QVERIFY(editor.supplier->currentIndex() == -1 &&
                        editor.partnum->currentIndex() == -1);
            else
                QFAIL(qPrintable("unknown step " + step));
        }
        QCOMPARE(editor.table(), table);
        QCOMPARE(editor.fields(), fields);
        if (box.isEmpty()) {
            QCOMPARE(boxes.summary(), QStringList());
        } else {
            QCOMPARE(boxes.count(), 1);
            QVERIFY2(boxes.summary().first().startsWith(box), qPrintable(boxes.summary().first()));
        }
    }

    void piecesSurviveRestart()
    {
        {
            // The inner block destroys the editor and its model before the store is closed under
            // them.
            InventoryAdmin admin;
            Editor editor(&admin);
            editor.partnum->setCurrentText(QStringLiteral("AL-200"));
            editor.count->setValue(7);
            editor.length->setValue(6096);
            editor.press("addBtn");
        }
        Inventory::close();
        QString error;
        QVERIFY2(Inventory::open(storePath(), &error), qPrintable(error));
        InventoryAdmin admin;
        QCOMPARE(Editor(&admin).table(), QStringList{"ACME|AL-200|7|Clear|6096"});
    }

    void storeRefusesIncompletePieces()
    {
        QString error;
        QVERIFY(!execStore(QStringLiteral("insert into stock (supplier, partnum, count, color, "
                                          "length) values (null, 'X', 1, 'Clear', 5)"),
                           &error));
        QVERIFY(execStore(QStringLiteral("replace into stock values ('A', 'X', 1, 'Clear', 5)"),
                          &error));
        QVERIFY(execStore(QStringLiteral("replace into stock values ('A', 'X', 4, 'Clear', 5)"),
                          &error));
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("Inventory"), false));
        QVERIFY(q.exec(QStringLiteral("select count(*), sum(count) from stock")) && q.next());
        // One row with a sum of 4 shows that the second replace overwrote the first; two rows
        // would give 2 and 5.
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), 4);
    }
};

FRAMOR_TEST_MAIN(TestInventoryAdmin)
#include "tst_inventoryadmin.moc"
