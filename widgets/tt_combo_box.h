// CTTComboBox: a combo box that shows the whole text of its field, its selection or a list entry in
// a tip laid exactly over that text whenever the text does not fit. All instances share one tip window
// (tt_tip_window.h), which lives from the first instance to the last. Tips appear on hover (Qt's tool-tip
// event) over the box and its field, and as the mouse moves over list entries; leaving hides them, and they
// hide themselves after 9 seconds.
//
// Besides the tips: the open list as wide as the box, under it, and a sorted list kept by AddString.
// Entries come only through AddString: QComboBox's addItem and insertItem add nothing to its list.
#pragma once

#include <QComboBox>
#include <QString>
#include <QVariant>

class CComboListModel;

class CTTComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CTTComboBox(QWidget* parent = nullptr);
    ~CTTComboBox() override;

    // A sorted list keeps its entries in case-insensitive order of their texts: AddString inserts
    // at that place (after equal texts) and returns the entry's index. An unsorted list appends.
    void SetSorted(bool sorted) { m_sorted = sorted; }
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

    // The list opens as wide as the box, under it: it does not widen to its entries, an entry that
    // does not fit shows its tip. Closing it hides an entry's tip.
    void showPopup() override;
    void hidePopup() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct STTComboBoxPeer;  // the tests' view (widgets/testing/peers.h)
    void WatchLineEdit();
    void WatchList();
    void ShowSelectionTip();
    void ShowEditTip();
    void ShowListTip(int entry);
    void HideTip();
    void AlignList();

    CComboListModel* m_list;  // the box's entries, owned by the box
    bool m_listWatched = false;
    bool m_sorted = false;
    int m_shownEntry = -1;  // list entry whose tip is shown, -1 for none
};
