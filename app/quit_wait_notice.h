// While a quit waits for a write of the program's own (CQuitWatchdog), the program's windows say so:
// each window's title gains "saving, then Zephra closes" and the pointer over it becomes the busy one.
// Told over an X connection of its own, from a thread of the watchdog's, since the window's thread is
// mostly the one the write holds and cannot repaint. The windows are the ones the window manager lists
// as this process's (_NET_CLIENT_LIST, _NET_WM_PID): without a window manager no window has a title to
// change; without an X display nothing is told.
#pragma once

// The text a window's title gains.
inline constexpr const char* kQuitWaitTitleSuffix = " \xE2\x80\x94 saving, then Zephra closes";

// Changes the titles and pointers. Waits for the X server's answers: run it on a thread of its own.
void ShowTheQuitWaitsOnTheWindows();
