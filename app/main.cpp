/*
 * Creates the Qt application and hands its arguments to Program::run().
 */
#include "app/Program.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    return Program::run(QApplication::arguments());
}
