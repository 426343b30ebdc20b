// The program's main window: the top bar above a splitter of two panes (the left form and the
// view), the status bar below. The left pane opens 305 pixels wide and cannot be dragged narrower
// than 284; the view never gets narrower than the top bar's controls that stand over it. There is
// no menu bar.
#pragma once

#include <QMainWindow>
#include <QSplitter>
#include <memory>
#include <string>

#include "app/object_tree_ctrl.h"
#include "document/update_hint.h"
#include "widgets/key_presses.h"
#include "widgets/top_bar.h"

class CLeftForm;
class CStatusBarACT;
class CZephraDoc;

// A splitter whose first pane keeps a minimum width: a drag left of it ends at exactly that width.
class CMinSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit CMinSplitter(QWidget* parent = nullptr);
    void SetMinimumFirstWidth(int pixels);
};

// "Zephra " + the version text cut before its second '.'; without a second '.' the version part is
// empty ("3.2.0.123" gives "Zephra 3.2").
std::string MainFrameTitle(const std::string& versionText);

class CMainFrame : public QMainWindow, public ITopBarHost, public CZephraDocObserver {
    Q_OBJECT
public:
    static constexpr int kLeftPaneWidth = 305;
    static constexpr int kLeftPaneMinimumWidth = 284;

    // `view` is the right pane (the frame takes it over); null leaves an empty pane. `versionText`
    // names the program's version for the title; `treeSource` is the tree's table (null: the
    // library's, built when the tree fills).
    CMainFrame(CZephraDoc& doc, QWidget* view, const std::string& versionText,
               std::shared_ptr<IObjectTreeSource> treeSource = {});
    ~CMainFrame() override;

    CTopBar& TopBar() { return *m_topBar; }
    CMinSplitter& Splitter() { return *m_splitter; }
    CStatusBarACT& StatusBar() { return *m_statusBar; }
    CLeftForm& LeftForm() { return *m_leftForm; }
    QWidget& View() { return *m_view; }

    // Sets the status panes from the document's texts.
    void UpdateStatusPanes();
    // Gives the window its first size and place: `preferred` where the available area of its screen
    // allows, else as much as that area holds with the window's frame, centred on it. Once the
    // window manager has framed the shown window, its real frame is fitted in again.
    void PlaceOnScreen(QSize preferred);

    int PreviewLeftEdge() const override;
    void OnDocumentUpdate(int hint) override;

protected:
    void moveEvent(QMoveEvent* event) override;
    // Follows F1's presses and releases in every window, so that its shortcut runs once per press.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FocusOtherPane();
    // Shows the next tab (step 1) or the one before (-1), round the three.
    void StepTab(int step);
    // Shrinks and moves the window so that its frame lies in the available area of its screen.
    void FitFrameIntoScreen(QMargins frame);
    // Lowers the panes' minimum widths until the window's minimum fits `width` (a small screen at a
    // large scale, 1024 pixels at 150 %).
    void FitMinimumWidthInto(int width);

    CZephraDoc& m_doc;
    CMinSplitter* m_splitter = nullptr;
    CStatusBarACT* m_statusBar = nullptr;
    CTopBar* m_topBar = nullptr;
    CLeftForm* m_leftForm = nullptr;
    QWidget* m_view = nullptr;
    bool m_fitAfterFraming = false;  // the first placement waits for the window manager's frame
    bool m_framingSettles = false;   // the frame is known; moves are fitted until the timer ends
    CKeyPresses m_helpKey{Qt::Key_F1};
};
