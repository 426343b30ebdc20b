// Whether the window system the program is to show its windows on can be reached, asked before the
// application object is made: Qt ends the process with abort() and a text about reinstalling when its
// platform cannot start, which tells a user without a display nothing.
#pragma once

#include <string>

// "" when Qt may go ahead: the X display it would use answers, or a platform other than X11 is
// named (offscreen, vnc, ...), which Qt judges itself. Otherwise a clause that says what is missing
// ("DISPLAY is not set", "the display \":7\" does not answer"). The platform is the one Qt takes:
// QT_QPA_PLATFORM (a list separated by ";" is tried in order), else X11; the display is DISPLAY.
// Qt is given none of the program's arguments, so no -platform or -display of theirs counts. Where the
// run's environment dropped DISPLAY, `whyDisplayDropped` (CRunEnvironment::WhyDropped) is told instead
// of "DISPLAY is not set".
std::string DescribeMissingDisplay(const std::string& whyDisplayDropped);
