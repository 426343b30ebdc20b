#include "widgets/qm_file_dialog.h"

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
}

void CQMFileDialog::SetTitle(const QString& title) {
    m_title = title;
    setWindowTitle(title);
}
