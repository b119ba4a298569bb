#pragma once
// The program's entry: the single-instance test, the splash, the long-lived windows in their
// order (core/shell/Startup.h), the hand-over of files named by a second launch or on the command
// line, and the message loop. main() only calls RunApplication.
//
// DAXO_QUIT_WHEN_SHOWN=1 in the environment makes the program print "shown" and quit as soon
// as its main window is shown; only the start-up benchmark sets it.
#include <QString>

int RunApplication(int argc, char **argv, const QString &applicationTitle);
