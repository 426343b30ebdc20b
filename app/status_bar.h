// The main window's status bar: a stretching first pane and three text panes ("Regulation",
// "Unit", "Library version") that fit their width to their text. Each pane may carry a tool tip;
// a pane text with a line feed shows its first part and gives the rest to the tip. Pane flags say
// whether a click on the pane sends its command (none of the program's panes does) and whether the
// pane asks for a hand cursor (the program takes a hand from nowhere, so the pane shows the bar's);
// a pane may also have a cursor of its own, which the pointer shows over it.
#pragma once

#include <QCursor>
#include <QLabel>
#include <QStatusBar>
#include <optional>
#include <string>
#include <vector>

class CZephraDoc;

class CStatusBarACT : public QStatusBar {
    Q_OBJECT
public:
    enum EPaneFlag : unsigned {
        kFitWidth = 0x0001,
        kSendCommand = 0x0002,
        kHandCursor = 0x0004,
        kOnDoubleClick = 0x0100,
        kOnClick = 0x0200,
        kLeftButton = 0x1000,
        kRightButton = 0x2000,
        kMiddleButton = 0x4000,
    };
    static constexpr int kRegulationPaneId = 105;
    static constexpr int kUnitPaneId = 109;
    static constexpr int kLibraryPaneId = 104;
    // Where a cursor named by a pane comes from: the image <name>.png of the program's resources,
    // its hot spot in its middle.
    static constexpr const char* kCursorResourceFolder = ":/cursors/";

    explicit CStatusBarACT(QWidget* parent = nullptr);

    // Creates the four panes of the program with their tips, flags and cursors; their texts start
    // as "-".
    bool SetUpPanes();
    int PaneCount() const { return static_cast<int>(m_panes.size()); }
    // The pane of a command id; -1 when none has it.
    int PaneIndexOf(int id) const;
    QLabel* Pane(int index) const;

    // Text before the first line feed is shown; the part after it becomes the pane's tip. A pane with
    // kFitWidth takes the width of its text.
    bool SetPaneText(int index, const std::string& text);
    // Gives the pane the width of its text in the bar's font; nothing for an index that is no pane.
    void FitPaneWidth(int index);
    // An empty tip removes the pane's tip. False for an index that is no pane.
    bool SetPaneTip(int index, const std::string& tip);
    // Stores the flags, with the double click (0x0100) when no click bit is given and the left
    // button (0x1000) when no button bit is. False for an index that is no pane.
    bool SetPaneFlags(int index, unsigned flags);
    unsigned GetPaneFlags(int index) const;
    // The pane's own cursor; none: the bar's. False for an index that is no pane.
    bool SetPaneCursor(int index, const std::optional<QCursor>& cursor);
    // The cursor named so in the program's resources; an empty name: none. False for an index that
    // is no pane, or when the name loads no cursor (the pane's cursor stays as it was).
    bool SetPaneCursor(int index, const std::string& resourceName);
    // None for an index that is no pane or a pane without a cursor of its own.
    std::optional<QCursor> GetPaneCursor(int index) const;
    // The pane under a point of the bar; -1 when none.
    int HitTest(const QPoint& point) const;

signals:
    // A pane with kSendCommand was clicked as its flags ask.
    void PaneCommand(int id);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct SPane {
        int id = 0;
        QLabel* label = nullptr;
        unsigned flags = 0;
        std::optional<QCursor> cursor;  // of its own
    };
    void OnPaneClick(const QPoint& point, Qt::MouseButton button, bool doubleClick);
    // Gives the pane's label the cursor the pointer is to show over it.
    void ShowPaneCursor(int index);
    SPane* PaneAt(int index);

    std::vector<SPane> m_panes;
};

// The status texts the document gives its panes: "Regulation: FAA", "Units: Metres - Knots",
// "Library: 3.001 (1)".
std::string StatusPaneText(const CZephraDoc& doc, int id);
