// The main window's status bar: a stretching first pane and three text panes ("Regulation",
// "Unit", "Library version") that fit their width to their text. Each pane may carry a tool tip;
// a pane text with a line feed shows its first part and gives the rest to the tip. Pane flags say
// whether a click on the pane sends its command (none of the program's panes does).
#pragma once

#include <QLabel>
#include <QStatusBar>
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

    explicit CStatusBarACT(QWidget* parent = nullptr);

    // Creates the four panes of the program with their tips and flags; their texts start as "-".
    bool SetUpPanes();
    int PaneCount() const { return static_cast<int>(m_panes.size()); }
    // The pane of a command id; -1 when none has it.
    int PaneIndexOf(int id) const;
    QLabel* Pane(int index) const;

    // Text before the first line feed is shown; the part after it becomes the pane's tip.
    bool SetPaneText(int index, const std::string& text);
    bool SetPaneTip(int index, const std::string& tip);
    bool SetPaneFlags(int index, unsigned flags);
    unsigned GetPaneFlags(int index) const;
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
    };
    void OnPaneClick(const QPoint& point, Qt::MouseButton button, bool doubleClick);

    std::vector<SPane> m_panes;
    std::vector<unsigned> m_flags;
};

// The status texts the document gives its panes: "Regulation: FAA", "Units: Metres - Knots",
// "Library: 3.001 (1)".
std::string StatusPaneText(const CZephraDoc& doc, int id);
