#include "estimating/CostItem.h"

#include <QDoubleValidator>
#include <QLocale>

CostItem::CostItem(QWidget *parent)
    : QLineEdit(parent)
{
    auto *validator = new QDoubleValidator(0, 9999999.99, 2, this);
    // Amounts are read as C-locale decimals: a German "12,5" must not pass, nor "1e5".
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    validator->setLocale(c);
    validator->setNotation(QDoubleValidator::StandardNotation);
    setValidator(validator);
    setMaxLength(12);
    setText(QStringLiteral("0.00"));
    setAlignment(Qt::AlignRight);
}
