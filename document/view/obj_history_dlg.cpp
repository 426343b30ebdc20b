#include "document/view/obj_history_dlg.h"

#include <QPushButton>
#include <QResizeEvent>

#include "document/view/object_history.h"
#include "document/view/rtf_view_ctrl.h"
#include "vehicles/library/data_base.h"
#include "vehicles/library/db_reader.h"
#include "widgets/dialog_units.h"

CObjHistoryDlg::CObjHistoryDlg(QWidget* parent)
    : QDialog(parent), m_view(new CRtfViewCtrl(this)), m_ok(new QPushButton("OK", this)) {
    setWindowTitle("Airplane History");
    setSizeGripEnabled(true);
    setFont(DialogFont());
    const SDialogBaseUnits base = DialogBaseUnits(font());
    resize(DialogRectToPixels(0, 0, 340, 272, base).size());
    m_view->setGeometry(DialogRectToPixels(7, 7, 326, 242, base));
    m_ok->setGeometry(DialogRectToPixels(141, 251, 50, 14, base));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    m_historySource = [](SSODefLibHistory& history) {
        return CSODefDBReader::Instance().ReadLibraryHistory(history);
    };
}

void CObjHistoryDlg::InitDialog() {
    if (m_initialised) {
        return;
    }
    m_initialised = true;
    SLibraryHistory history;
    if (!m_historySource || !m_historySource(history)) {
        history = SLibraryHistory();
    }
    std::vector<CSODefObjectInfo> headers;
    for (const auto& object : m_selection) {
        if (object) {
            headers.push_back(object->m_objectInfo);
        }
    }
    CObjHistoryBuilder builder(history, headers);
    const SObjHistoryText text = WriteObjectHistory(builder.Build(), headers);
    m_view->Reset();
    for (const SStyledRun& run : text.runs) {
        m_view->SetBold((run.style & SStyledRun::kBold) != 0);
        m_view->SetItalic((run.style & SStyledRun::kItalic) != 0);
        m_view->SetUnderline((run.style & SStyledRun::kUnderline) != 0);
        m_view->AppendText(QString::fromStdString(run.text));
    }
    setWindowTitle(QString::fromStdString(text.caption));
}

void CObjHistoryDlg::showEvent(QShowEvent* event) {
    InitDialog();
    QDialog::showEvent(event);
}

void CObjHistoryDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int w = event->size().width();
    const int h = event->size().height();
    m_view->resize(std::max(0, w - 20), std::max(0, h - 50));
    m_ok->move(w / 2 - 30, h - 30);
}

void OpenObjectHistory(const std::vector<std::shared_ptr<CSODefDataBase>>& objects, QWidget* parent) {
    CObjHistoryDlg dialog(parent);
    dialog.m_selection = objects;
    dialog.exec();
}
