// CWaitingTreeCtrl: a tree that fills an item's children only when the item is first expanded. A
// level read within one slice of the event loop is in at once (one such slice a turn of the loop,
// so that a whole branch opened at once does not hold it). A longer one shows a "Loading..."
// child with a waiting animation and is read a slice at each turn of the event loop, so the window
// paints and takes input (a quit among it) throughout; its children are put in at once when all are
// read. One level fills at a time; a level expanded meanwhile shows its placeholder and waits for its
// turn.
//
// The top level fills the same way (RefillRoot), under the invisible root item.
#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QTimer>
#include <QTreeWidget>
#include <deque>

class CWaitingTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    // How long one slice of a fill may hold the event loop.
    static constexpr int kSliceMs = 8;

    explicit CWaitingTreeCtrl(QWidget* parent = nullptr);
    ~CWaitingTreeCtrl() override;

    // Fills the top level anew (its items are deleted first).
    void RefillRoot();
    // Deletes every child of the item (a fill of one of them or below ends).
    void DeleteChildren(QTreeWidgetItem* item);

    // Whether the item is one the tree puts in while a level fills.
    static bool IsPlaceholder(const QTreeWidgetItem* item);
    // A level is filling (and others may wait for their turn).
    bool IsFilling() const { return m_filling != nullptr; }
    // The item's level is filling or waits for its turn (it shows the placeholder).
    bool IsLoading(QTreeWidgetItem* item) const { return PlaceholderOf(item) != nullptr; }
    // Of the level filling: how many entries have been read, and how many there are to read (1 when
    // that is not known).
    int ProgressCount() const { return m_progressCount; }
    int ProgressTotal() const { return m_progressTotal; }

protected:
    // The waiting animation: started with the placeholder when a level starts filling, stepped every
    // animation period (timerFired) and after the progress has moved, stopped when the level is in.
    virtual void OnAnimationStart(QTreeWidgetItem* placeholder);
    virtual void OnAnimationStep(bool timerFired, int total, int count);
    virtual void OnAnimationStop();
    // Whether an item's children are read again each time it is expanded (and dropped when it
    // collapses). No by default.
    virtual bool ReloadOnExpand(QTreeWidgetItem* item);
    // A level starts filling: what was read for an earlier level is dropped.
    virtual void BeginReading(QTreeWidgetItem* item);
    // Reads the next part of the item's children until the slice has expired; true once all are read.
    virtual bool ReadChildren(QTreeWidgetItem* item, const QDeadlineTimer& slice);
    // Inserts the children read for the item (the invisible root item for the top level); whether it
    // did.
    virtual bool PopulateItem(QTreeWidgetItem* item) = 0;
    // The item's level is in.
    virtual void OnFillEnded(QTreeWidgetItem* item);

    // Gets the item ready to fill: an item that has children keeps them (unless it reloads on
    // expand); otherwise it gets the placeholder as its last child. False when there is nothing to
    // fill.
    bool PrepareItem(QTreeWidgetItem* item);
    // Fills the prepared item's level, now or after the level filling before it.
    void FillItem(QTreeWidgetItem* item);
    // Fills the item's level at once, for a caller that needs its children now (the level filling
    // before it ends first); an item that has children keeps them.
    void FillNow(QTreeWidgetItem* item);
    // Ends every fill, filling or waiting; their placeholders go, and the levels stay unread.
    void CancelFills();
    void AddProgress(int count);
    void SetProgressTotal(int total);
    // The animation steps every `milliseconds` while a level fills; 0: no period.
    void SetAnimationPeriod(int milliseconds) { m_animationPeriod = milliseconds; }

private:
    friend struct SWaitingTreePeer;  // the tests' view (app/testing/peers.h)
    void OnItemExpanded(QTreeWidgetItem* item);
    void OnItemCollapsed(QTreeWidgetItem* item);
    void StartNextFill();
    void RunSlice();
    // Reads the rest of the level filling now and puts it in.
    void CompleteFill(bool startNext);
    // Puts the read level in: the placeholder goes, the children come; then, asked to, the next
    // level waiting starts filling.
    void FinishFill(bool startNext);
    QTreeWidgetItem* PlaceholderOf(QTreeWidgetItem* item) const;
    bool IsWithin(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor) const;

    QString m_placeholderText = QStringLiteral("Loading...");
    int m_animationPeriod = 0;
    QTreeWidgetItem* m_filling = nullptr;    // the item whose level fills now
    std::deque<QTreeWidgetItem*> m_waiting;  // prepared items waiting for their turn
    int m_progressCount = 0;
    int m_progressTotal = 1;
    bool m_progressMoved = false;   // since the animation's last step
    bool m_syncSliceTaken = false;  // in this turn of the event loop
    QTimer m_sliceTimer;            // the next slice, at the event loop's next turn
    QTimer m_animationTimer;
};
