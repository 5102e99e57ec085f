#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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

// The body of the inventory reply, read record by record: a record that cannot be used is left
// out, naming its fault, and the others are taken. A reply that does not read, or whose records
// are all at fault, is refused whole.
class InventoryReply
{
public:
    // Longest piece and most pieces of one record that are believed.
    static constexpr double MaxLength = 100000;
    static constexpr int MaxCount = 9999;
    // Faults named in a message; the rest are counted.
    static constexpr int NamedFaults = 5;

    static InventoryReply parse(const QByteArray &body);

    bool isValid() const { return m_valid; }
    // Why the reply was refused.
    QString reason() const { return m_reason; }
    const QList<InventoryPiece> &pieces() const { return m_pieces; }
    // The records left out, one line each ("piece 2 (AL-200): count \"\""), in reply order.
    const QStringList &faults() const { return m_faults; }
    // The first NamedFaults faults, a line each, and a line counting the rest.
    QString faultSummary() const;

private:
    bool m_valid = false;
    QString m_reason;
    QList<InventoryPiece> m_pieces;
    QStringList m_faults;
};
