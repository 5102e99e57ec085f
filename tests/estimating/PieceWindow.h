#pragma once

#include "scene/Window.h"

#include <QList>
#include <QString>

// A window whose parts are a given list of pieces, for the wizard's inventory and stock pages:
// one item that writes them into parts as a window's members would.
struct Piece
{
    QString partnum;
    double length = 0;
    int count = 1;
    QString category = QStringLiteral("Aluminum");
};

class PieceWindow : public Window
{
public:
    PieceWindow(const QString &windowId, const QList<Piece> &pieces);
};

class CalcParts;
class QStandardItemModel;

namespace PieceFixture {

// Loads the inventory fixture catalogue into a fresh Material; false with the failing lines.
bool loadCatalogue(QString *error);

// An inventory reply of "supplier|partnum|count|color|length" records; an attribute given as
// "-" is left out.
QByteArray inventoryXml(const QStringList &records);

// Selects every row of page 1 of the wizard.
void chooseAll(CalcParts &wizard);

// The cell's text, or "<none>" when the model has no item there.
QString cell(const QStandardItemModel *model, int row, int column);

} // namespace PieceFixture
