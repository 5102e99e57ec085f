// The Qt headers nearly every file of the program reads, parsed once per target.
#pragma once

#include <QtCore>
#include <QtGui>
#include <QtNetwork>
#include <QtPrintSupport>
#include <QtSql>
#include <QtWidgets>
#include <QtXml>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
