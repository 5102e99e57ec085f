#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One stock bar of the cut-list optimiser and what is cut from it; copied freely.
struct StockBar
{
    // Piece lengths in mm as six-digit text, longest first.
    QStringList cuts;
    QString partnum;
    QString supplier;
    QString description;
    // Window id, a blank and the name extension of each committed piece, in the order of cuts.
    QStringList labels;
    // 0 asks for the part's standard stock length; a filled bar holds the length it used.
    double stockLength = 0;
    // Used length (pieces plus kerf) over stockLength.
    double yield = 0;
    double leftover = 0;
    bool fromInventory = false;
    // The exact lengths behind `cuts`: six digits of a long piece (12345.67 as "12345.7") are
    // too coarse to find the piece again.
    QList<double> cutLengths;
};
