// Help: the help files are folders of HTML pages in the help folder of the installation, each with a
// contents page "index.html" and a topic map "topics.map". One operation opens a help file at a
// topic, or at its contents, in the desktop's browser, and tells the user when that is impossible.
//
// Topic map: one "<topic id> <page file name>" per line; blank lines and lines starting with "#" are
// skipped. A page must be a bare file name inside the help folder; a topic the map does not know, or
// whose page is missing or not a bare name, opens the contents.
#pragma once

#include <chrono>
#include <functional>
#include <string>

// How the services show a message to the user. The program's message box answers it; tests record.
class IMessagePrompt {
public:
    virtual ~IMessagePrompt() = default;
    // A message with an OK button and a warning icon.
    virtual void ShowWarning(const std::string& text) = 0;
};

// Sets the prompt that help messages go to (not owned; null restores the default, which writes the
// message to standard error).
void SetHelpPrompt(IMessagePrompt* prompt);

// The help folder's sub-folder for a topic: "installation" for topics 1 to 14, else "Zephra".
std::string GetHelpFolderNameForTopic(int topicId);

// The help page of the topic (above 0) as installed: its path when the topic map names it and the
// file is there, else "".
std::string GetInstalledHelpTopicPage(int topicId);

// How often help opens: a request within this time of the last one taken opens nothing.
inline constexpr std::chrono::milliseconds kHelpRepeatGuard{1000};

// The time since the program started, by which the requests to open help are counted.
std::chrono::milliseconds ProgramClock();

// Whether a request to open help is taken now; every way to open help (F1, the File tab's "Help...",
// a dialog's link to its help page) asks here first, so that a key held down, a double click or two
// ways at once open it once: the one-second guard is shared by all of them, not kept for F1 alone.
// One request a second at most, by the program's clock, counted from the last one taken (from 0
// before any): none in the program's first second.
bool TakeHelpRequest();

// Tests count the requests by a clock of their own (an empty function: the program's clock again);
// either way the count starts afresh, as at the program's start.
void SetHelpClock(std::function<std::chrono::milliseconds()> clock);

// Opens the help file of the topic at the topic's page (topics above 0) or at its contents, through
// the process's shell opener, without waiting for the desktop. When neither opens, or the desktop's
// opener ends without opening the page (told when it ends), shows "Can not open help file:\n"
// followed by the full path of the page that was tried (the topic's page, else the contents
// "index.html" of the help file's folder) and, when the desktop could not open it, why.
void ShowHelpTopic(int topicId);
