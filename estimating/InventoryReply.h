#pragma once

#include <QList>
#include <QString>

class QByteArray;

// One record of the server's inventory: `count` pieces of one length.
struct InventoryPiece
{
    QString supplier;
    QString partnum;
    QString color;
    double length = 0;
    int count = 0;
};

// The body of the inventory reply, read and checked as a whole: either every record is usable
// or none is taken, with the reason naming the first one that is not.
class InventoryReply
{
public:
    // Longest piece and most pieces of one record that are believed.
    static constexpr double MaxLength = 100000;
    static constexpr int MaxCount = 9999;

    static InventoryReply parse(const QByteArray &body);

    bool isValid() const { return m_valid; }
    QString reason() const { return m_reason; }
    const QList<InventoryPiece> &pieces() const { return m_pieces; }

private:
    bool m_valid = false;
    QString m_reason;
    QList<InventoryPiece> m_pieces;
};
