#pragma once
// The program's entry and its composition root: the single-instance test, the splash, then the
// program assembled from its subsystems (the application's services, the main window as the
// shell, and one Install... call per subsystem, in the order of core/shell/Startup.h), the
// hand-over of files named by a second launch or on the command line, and the message loop.
// main() only calls RunApplication.
//
// DAXO_QUIT_WHEN_SHOWN=1 in the environment makes the program print "shown" and quit as soon
// as its main window has been painted; DAXO_QUIT_WHEN_SHOWN=desktop prints "shown" there, then
// "desktop MS" and quits once every window the start opened has been painted as well (MS: how
// long before that line the last of them was painted). Only the
// start-up benchmark sets it.
#include <QString>

#include <functional>

class TMain;
struct TServices;

// Called once from the event loop after the main window's first show, with the program as it
// was assembled; the manual's screenshot tool walks the windows from here.
using TAfterFirstShow = std::function<void(TMain &main, TServices &services)>;

int RunApplication(int argc, char **argv, const QString &applicationTitle,
                   TAfterFirstShow afterFirstShow = {});
