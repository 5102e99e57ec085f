#pragma once

#include <QLineEdit>

// The field of one money amount: 0 to 9999999.99 with two decimals at most, in the C locale
// whatever the user's locale is.
class CostItem : public QLineEdit
{
    Q_OBJECT

public:
    explicit CostItem(QWidget *parent = nullptr);
};
