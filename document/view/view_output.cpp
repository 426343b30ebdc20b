#include "document/view/view_output.h"

#include <cstdio>

#include "services/app_environment.h"
#include "widgets/message_box_dlg.h"
#include "widgets/qm_file_dialog.h"

std::optional<std::string> CQtPdfSaveDialog::AskPdfPath(const std::string& proposedName) {
    CQMFileDialog dialog(QString::fromStdString(proposedName), m_parent);
    dialog.SetTitle("Save As PDF File");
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
    return dialog.selectedFiles().front().toStdString();
}

void CQtOutputMessages::ShowError(const std::string& text) {
    ShowMessageBoxNoCheck(QString::fromStdString(text), QString());
}

bool AskPrintOnStoppedQueue(const std::string& question) {
    bool unused = false;
    return AskOkCancel("Print", "Cancel", QString(), unused, QString(), nullptr,
                       QString::fromStdString(question)) == 0;
}

CQtPagePrinter::CQtPagePrinter(const printengine::QtFontFaces& faces, printengine::PrintDialogs& dialogs)
    : m_faces(faces), m_dialogs(dialogs), m_context(std::make_unique<QObject>()) {}

// The watches end first, at once; an outcome they posted and nobody took goes with the context.
CQtPagePrinter::~CQtPagePrinter() {
    m_watches.clear();
}

QPrinter& CQtPagePrinter::Printer() {
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    return *m_printer;
}

printengine::PrintResult CQtPagePrinter::PrintWithDialog(const printengine::PrintDocument& pages,
                                                         FailedLater failedLater) {
    printengine::PrintResult result = printengine::PrintWithDialog(pages, m_faces, Printer(), m_dialogs);
    std::erase_if(m_watches, [](const auto& watch) { return watch->Ended(); });
    if (result.job) {
        QObject* context = m_context.get();
        auto tell = [context, failedLater](const std::string& cause) {
            QMetaObject::invokeMethod(
                context,
                [failedLater, cause] {
                    if (failedLater) {
                        failedLater(cause);
                    }
                },
                Qt::QueuedConnection);
        };
        auto log = [](const std::string& line) { std::fprintf(stderr, "zephra: %s\n", line.c_str()); };
        m_watches.push_back(std::make_unique<printengine::CJobWatch>(*result.job, kFollowPoll, kFollowLimit,
                                                                     std::move(tell), std::move(log)));
    }
    return result;
}

printengine::PrintResult CQtPagePrinter::RunPrinterSetup(printengine::PrintDocument& pages) {
    return printengine::RunPrinterSetup(pages, Printer(), m_dialogs);
}
