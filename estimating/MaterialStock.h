#pragma once

#include <QList>
#include <QString>

struct InventoryPiece;

// The downloaded inventory in the table stock of the Material connection.
class MaterialStock
{
public:
    enum class Result { Replaced, CreateFailed, InsertFailed, Failed };

    // Replaces the whole table by `pieces` in one transaction, creating it when missing. On
    // an insert that fails nothing is changed; statement() then shows it with the record's
    // values. error() holds the driver's text of any failure.
    Result replace(const QList<InventoryPiece> &pieces);

    QString statement() const { return m_statement; }
    QString error() const { return m_error; }

private:
    QString m_statement;
    QString m_error;
};
