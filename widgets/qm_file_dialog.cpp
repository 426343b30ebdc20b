#include "widgets/qm_file_dialog.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <algorithm>

#include "platform/paths/own_folder.h"

namespace {

// Kinds and icons by name: a folder, "<SUFFIX> File", or "File"; nothing is opened.
class CNameOnlyIconProvider : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override {
        return QFileIconProvider::icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) {
            return QStringLiteral("Folder");
        }
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
    }
};

// One for every dialog, never freed: a dialog's model may ask it until the dialog is gone.
QAbstractFileIconProvider& NameOnlyIcons() {
    static auto* provider = new CNameOnlyIconProvider;
    return *provider;
}

// Qt's own dialog gives only the file-name label a buddy; a label without one shows "&" as it
// stands. With its field as buddy the "&" marks the key that moves the focus there.
void SetBuddy(QFileDialog& dialog, const char* label, const char* field) {
    auto* shown = dialog.findChild<QLabel*>(QLatin1String(label));
    auto* target = dialog.findChild<QWidget*>(QLatin1String(field));
    if (shown != nullptr && target != nullptr) {
        shown->setBuddy(target);
    }
}

// The folder the dialog opens in: Qt's choice (the folder last visited in this run, else the working
// folder; "" leaves it to Qt), but the user's own home for a working folder that is not the user's
// (another user's home, a folder every user may change), which the dialog would list as it is made.
QString StartFolder() {
    return paths::WhyNotOwnFolder(QDir::currentPath().toStdString()).empty() ? QString() : QDir::homePath();
}

}  // namespace

CQMFileDialog::CQMFileDialog(const QString& initialFileName, QWidget* parent)
    : QFileDialog(parent, QString(), StartFolder()), m_initialFileName(initialFileName) {
    setOption(QFileDialog::DontUseNativeDialog);
    // Before the event loop runs: the folder's entries reach the model from there.
    setIconProvider(&NameOnlyIcons());
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(QString::fromLatin1(kFilter));
    setDefaultSuffix(QStringLiteral("pdf"));
    if (!initialFileName.isEmpty()) {
        selectFile(initialFileName);
    }
    setLabelText(QFileDialog::LookIn, QStringLiteral("Look &in"));
    setLabelText(QFileDialog::FileName, QStringLiteral("File &name"));
    setLabelText(QFileDialog::FileType, QStringLiteral("Files of &type"));
    setLabelText(QFileDialog::Accept, QStringLiteral("&Save"));
    setLabelText(QFileDialog::Reject, QStringLiteral("Cancel"));
    SetBuddy(*this, "lookInLabel", "lookInCombo");
    SetBuddy(*this, "fileNameLabel", "fileNameEdit");
    SetBuddy(*this, "fileTypeLabel", "fileTypeCombo");
}

void CQMFileDialog::SetTitle(const QString& title) {
    setWindowTitle(title);
}

QByteArray CQMFileDialog::RememberedState() {
    const QStringList folders = history();
    setHistory(folders.mid(std::max<qsizetype>(0, folders.size() - kRememberedFolders)));
    return saveState();
}

void CQMFileDialog::RestoreRememberedState(const QByteArray& state) {
    if (state.isEmpty() || !restoreState(state)) {
        return;
    }
    const QStringList folders = history();
    setHistory(folders.mid(std::max<qsizetype>(0, folders.size() - kRememberedFolders)));
    if (!m_initialFileName.isEmpty()) {
        selectFile(m_initialFileName);
    }
}
