// The real top bar behind the top-bar logic: control ids reach the bar's widgets, and the bar's
// notifications reach the logic. The search delay is a single-shot Qt timer.
#pragma once

#include <QObject>
#include <QTimer>

#include "document/view/view_top_bar_logic.h"

class CTopBar;

class CQtSearchTimer : public ISearchTimer {
public:
    CQtSearchTimer();
    void Start(int milliseconds, std::function<void()> fire) override;
    void Stop() override;

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

class CTopBarControls : public ITopBarControls {
public:
    explicit CTopBarControls(CTopBar& bar) : m_bar(bar) {}

    // Routes the bar's signals to the logic's handlers; both must outlive the connections' owner (the bar).
    static void Connect(CTopBar& bar, CTopBarLogic& logic);

    int TabCount() override;
    void InsertTabs(const std::vector<std::string>& names, int selected) override;
    void Show(int id, bool show) override;
    void Enable(int id, bool enable) override;
    void ClearList(int id) override;
    void AddEntry(int id, const std::string& text, int data) override;
    void AddEntries(int id, const std::vector<std::pair<std::string, int>>& entries) override;
    int EntryCount(int id) override;
    void Select(int id, int index) override;
    int SelectedData(int id) override;
    std::string Text(int id) override;
    void SetText(int id, const std::string& text) override;
    void ShowDropDown(int id, bool show) override;
    int TextWidth(int id, const std::string& text) override;
    void SetArrowCursor() override;

private:
    CTopBar& m_bar;
};
