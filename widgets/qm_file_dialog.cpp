#include "widgets/qm_file_dialog.h"

#include <QLabel>

namespace {

// Qt's own dialog gives only the file-name label a buddy; a label without one shows "&" as it
// stands. With its field as buddy the "&" marks the key that moves the focus there.
void SetBuddy(QFileDialog& dialog, const char* label, const char* field) {
    auto* shown = dialog.findChild<QLabel*>(QLatin1String(label));
    auto* target = dialog.findChild<QWidget*>(QLatin1String(field));
    if (shown != nullptr && target != nullptr) {
        shown->setBuddy(target);
    }
}

}  // namespace

CQMFileDialog::CQMFileDialog(const QString& initialFileName, QWidget* parent) : QFileDialog(parent) {
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(m_openMode ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(m_openMode ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    setNameFilter(QString::fromLatin1(kFilter));
    setDefaultSuffix(QStringLiteral("pdf"));
    if (!initialFileName.isEmpty()) {
        selectFile(initialFileName);
    }
    setLabelText(QFileDialog::LookIn, QStringLiteral("Look &in"));
    setLabelText(QFileDialog::FileName, QStringLiteral("File &name"));
    setLabelText(QFileDialog::FileType, QStringLiteral("Files of &type"));
    setLabelText(QFileDialog::Accept, m_openMode ? QStringLiteral("&Open") : QStringLiteral("&Save"));
    setLabelText(QFileDialog::Reject, QStringLiteral("Cancel"));
    SetBuddy(*this, "lookInLabel", "lookInCombo");
    SetBuddy(*this, "fileNameLabel", "fileNameEdit");
    SetBuddy(*this, "fileTypeLabel", "fileTypeCombo");
}

void CQMFileDialog::SetTitle(const QString& title) {
    m_title = title;
    setWindowTitle(title);
}
