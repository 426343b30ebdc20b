// CObjHistoryDlg ("Airplane History"): the library changes of the selected objects, written once
// when the window opens into a read-only rich-text view, with an OK button below.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "vehicles/library/library_search.h"

class CRtfViewCtrl;
class CSODefDataBase;
class QPushButton;

class CObjHistoryDlg : public QDialog {
    Q_OBJECT
public:
    // Reads the library's change history; false when the library holds none.
    using HistorySource = std::function<bool(SSODefLibHistory& history)>;

    explicit CObjHistoryDlg(QWidget* parent = nullptr);

    // The selected objects, in selection order; set before the window runs.
    std::vector<std::shared_ptr<CSODefDataBase>> m_selection;

    // The open library's history unless told otherwise.
    void SetHistorySource(HistorySource source) { m_historySource = std::move(source); }
    // Builds and writes the text; done by the first show, callable before for tests.
    void InitDialog();
    CRtfViewCtrl& View() { return *m_view; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CRtfViewCtrl* m_view;
    QPushButton* m_ok;
    HistorySource m_historySource;
    bool m_initialised = false;
};

// The history button: the window for the selected objects, run modally over the parent.
void OpenObjectHistory(const std::vector<std::shared_ptr<CSODefDataBase>>& objects, QWidget* parent);
