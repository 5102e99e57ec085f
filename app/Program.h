#pragma once

#include <QStringList>

#include <memory>

class Framor;

// The program entry once the application object exists: what main runs and tests call.
namespace Program {

// Checks that there is exactly one argument after the program name (the application object has
// taken Qt's own options out), builds the main window, reads the bootstrap file and shows the
// window. Returns null, with main's exit code in `exitCode`, when start-up ends before the
// event loop.
std::unique_ptr<Framor> start(const QStringList &arguments, int *exitCode);

// start, then the event loop: the program's exit code. With FRAMOR_UNATTENDED=1 in the
// environment every message box is written to stderr and answered as Enter would.
int run(const QStringList &arguments);

} // namespace Program
