// CTTComboBox: a combo box that shows the whole text of its field, its selection or a list entry in
// a tip laid exactly over that text whenever the text does not fit (or a tip text was given for the
// entry). All instances share one tip window (tt_tip_window.h), which lives from the first instance
// to the last. Tips appear on hover (Qt's tool-tip event) over the box and its field, and as the
// mouse moves over list entries; leaving hides them, and they hide themselves after 9 seconds.
//
// Besides the tips: list alignment (left, right, centred under the box), blocked entries (not
// clickable, skipped by the wheel, drawn without highlight) and a sorted list kept by AddString.
#pragma once

#include <QComboBox>
#include <QHash>
#include <QString>
#include <QVariant>
#include <vector>

class CComboListModel;
class CTTTipWindow;

class CTTComboBox : public QComboBox {
    Q_OBJECT
public:
    enum EListAlignment : int { kListLeft = 0, kListRight = 1, kListCentred = 2 };

    explicit CTTComboBox(QWidget* parent = nullptr);
    ~CTTComboBox() override;

    void SetListAlignment(int mode) { m_listAlignment = mode; }
    int ListAlignment() const { return m_listAlignment; }
    // The open list's width; never narrower than the box (0, the default, is the box's width). The
    // list does not widen to its entries: an entry that does not fit shows its tip.
    void SetDroppedWidth(int width) { m_droppedWidth = width; }

    // Entries that cannot be chosen with the mouse or the wheel; indexes outside the list do nothing.
    void BlockEntry(unsigned index);
    bool IsEntryBlocked(int index) const;

    // A tip shown for the entry whatever its width; an index outside the list is never shown.
    void SetTipText(int index, const QString& text);

    // A sorted list keeps its entries in case-insensitive order of their texts: AddString inserts
    // at that place (after equal texts) and returns the entry's index. An unsorted list appends.
    void SetSorted(bool sorted) { m_sorted = sorted; }
    bool IsSorted() const { return m_sorted; }
    int AddString(const QString& text, const QVariant& itemData = {});

    // Filling the list with many entries: between BeginFill and EndFill AddString returns the same
    // indexes, but the entries reach the list (count(), itemText(), the open list) only at the
    // outermost EndFill, in one step instead of one per entry. Fills nest.
    void BeginFill();
    void EndFill();
    // Opens a fill for its lifetime.
    class CFill {
    public:
        explicit CFill(CTTComboBox& box) : m_box(box) { m_box.BeginFill(); }
        ~CFill() { m_box.EndFill(); }
        CFill(const CFill&) = delete;
        CFill& operator=(const CFill&) = delete;

    private:
        CTTComboBox& m_box;
    };

    // The list opens in its dropped width and alignment; closing it hides an entry's tip.
    void showPopup() override;
    void hidePopup() override;

    // The process-wide tip window; null while no instance exists.
    static CTTTipWindow* SharedTipWindow();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void WatchLineEdit();
    void WatchList();
    QString TipTextOf(int index) const;
    void ShowSelectionTip();
    void ShowEditTip();
    void ShowListTip(int entry);
    void HideTip();
    void AlignList();

    CComboListModel* m_list;  // the box's entries, owned by the box
    int m_listAlignment = kListLeft;
    int m_droppedWidth = 0;
    bool m_listWatched = false;
    bool m_sorted = false;
    std::vector<unsigned> m_blocked;  // in the order they were blocked
    QHash<int, QString> m_tipTexts;   // entry index -> tip text
    int m_shownEntry = -1;            // list entry whose tip is shown, -1 for none
};
