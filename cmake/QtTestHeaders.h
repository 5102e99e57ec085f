// The headers the test programs read, parsed once for all of them.
#pragma once

#include "cmake/QtHeaders.h"

#include <QtTest>
