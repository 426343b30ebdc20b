// The document's numbered commands (page choice, zoom mode, compare style, printing, F1 help), their
// command states for menus and toolbars, and the choice of the help topic.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

class CZephraDoc;
class CDocumentOutput;

enum EDocCommand : int {
    ID_PAGE_GENERAL = 32773,
    ID_PAGE_JET_BLAST = 32774,
    ID_PAGE_DOORS = 32775,
    ID_PAGE_SERVICE_POINTS = 32776,
    ID_COMPARE_FILL_TOGGLE = 32785,
    ID_ALIGN_MAIN_GEAR = 32787,
    ID_ALIGN_NOSE = 32789,
    ID_ALIGN_NOSE_GEAR = 32790,
    ID_PAGE_SERVICE_ARRANGEMENT = 32791,
    ID_ZOOM_WIDTH = 32792,
    ID_ZOOM_HEIGHT = 32793,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_HELP = 57670,
};

struct SCommandState {
    bool known = false;  // the document answers the command
    bool enabled = true;
    bool checked = false;
};

class CDocumentCommands {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kHelpRepeatGuard{1000};

    // output may be null (printing commands then do nothing).
    CDocumentCommands(CZephraDoc& doc, CDocumentOutput* output);

    void SetClock(Clock clock) { m_clock = std::move(clock); }
    void SetHelpShower(std::function<void(int topic)> show) { m_showHelp = std::move(show); }

    // Runs the command; false for a number the document does not answer.
    bool Execute(int command);
    SCommandState GetState(int command) const;

    // F1: the help topic of the situation, at most once a second.
    void OnHelp();
    // The topic F1 opens now; nothing when nothing is selected outside the File tab and Compare.
    static std::optional<int> HelpTopic(const CZephraDoc& doc);

private:
    static int PageOfCommand(int command);

    CZephraDoc& m_doc;
    CDocumentOutput* m_output;
    Clock m_clock = [] { return std::chrono::steady_clock::now(); };
    std::function<void(int)> m_showHelp;
    std::optional<std::chrono::steady_clock::time_point> m_lastHelp;
};
