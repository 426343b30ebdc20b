#include "document/view/view_output.h"

#include <QStatusBar>
#include <memory>
#include <utility>

#include "services/app_environment.h"
#include "widgets/message_box_dlg.h"
#include "widgets/qm_file_dialog.h"

std::optional<SChosenPdf> CQtPdfSaveDialog::AskPdfPath(const std::string& proposedName) {
    // Made before the dialog, so that it outlives what the dialog writes of its own as it ends.
    std::unique_ptr<paths::CWriteUnderWay> confirmed;
    CQMFileDialog dialog(QString::fromStdString(proposedName), m_parent);
    dialog.SetTitle("Save As PDF File");
    // The user's confirmation, after a question whether to replace a file: from here the PDF is being
    // written.
    QObject::connect(&dialog, &QDialog::accepted, [&confirmed, &dialog] {
        confirmed = std::make_unique<paths::CWriteUnderWay>(dialog.selectedFiles().value(0).toStdString());
    });
    settings::Key key;
    settings::Bytes state;
    if (m_hive.OpenKey(GetAppRegistryKey(), key) == settings::Result::kOk &&
        key.ReadBytes(kStateValue, state) == settings::Result::kOk) {
        dialog.RestoreRememberedState(
            QByteArray(reinterpret_cast<const char*>(state.data()), static_cast<qsizetype>(state.size())));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // Stored with the user's answer: a cancelled dialog (or one a quit closed) stores nothing.
    const QByteArray remembered = dialog.RememberedState();
    if (m_hive.CreateKey(GetAppRegistryKey(), key) == settings::Result::kOk) {
        static_cast<void>(key.WriteBytes(kStateValue, settings::Bytes(remembered.begin(), remembered.end())));
    }
    return SChosenPdf{dialog.selectedFiles().front().toStdString(), std::move(confirmed)};
}

void CQtOutputMessages::ShowError(const std::string& text) {
    ShowMessageBoxNoCheck(QString::fromStdString(text), QString());
}

bool CQtOutputMessages::OfferToCancel(const std::string& text) {
    bool unused = false;
    return AskOkCancel("Cancel the job", "Keep it", QString(), unused, QString(), nullptr,
                       QString::fromStdString(text)) == 0;
}

bool CQtOutputMessages::OfferPdf(const std::string& text) {
    bool unused = false;
    return AskOkCancel("Create PDF...", "Close", QString(), unused, QString(), nullptr,
                       QString::fromStdString(text)) == 0;
}

void CQtOutputMessages::ShowNews(const std::string& text) {
    if (auto* bar = m_mainWindow ? m_mainWindow->findChild<QStatusBar*>() : nullptr) {
        bar->showMessage(QString::fromStdString(text));
    }
}

bool AskPrintOnStoppedQueue(const std::string& question) {
    bool unused = false;
    return AskOkCancel("Print", "Cancel", QString(), unused, QString(), nullptr,
                       QString::fromStdString(question)) == 0;
}
