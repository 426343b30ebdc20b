#include "widgets/qm_file_dialog.h"

#include <QDataStream>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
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

// The folder the dialog opens in until a remembered state names the one last used: the user's
// documents folder (XDG_DOCUMENTS_DIR), else the user's home; never the working folder, which is
// wherever the program happened to be started from. A folder that is not the user's own (a super-user
// started with another user's environment) is passed over, so that nothing in it is listed unless the
// user goes there.
QString StartFolder() {
    for (const QString& folder :
         {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir() &&
            paths::WhyNotOwnFolder(folder.toStdString()).empty()) {
            return folder;
        }
    }
    return QDir::rootPath();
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
    // The folder of the file chosen, also when its whole path was typed: Qt's own state names the
    // folder shown, which a new dialog does not take while Qt remembers another of this run.
    const QStringList chosen = selectedFiles();
    const QString folder =
        chosen.isEmpty() ? directory().absolutePath() : QFileInfo(chosen.front()).absolutePath();
    QByteArray remembered;
    QDataStream out(&remembered, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << QByteArray(kStateTag) << folder << saveState();
    return remembered;
}

void CQMFileDialog::RestoreRememberedState(const QByteArray& state) {
    // The state with the folder last used, or Qt's state alone (kept by earlier versions).
    QByteArray tag;
    QString folder;
    QByteArray qtState;
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_6_0);
    in >> tag >> folder >> qtState;
    if (in.status() != QDataStream::Ok || tag != kStateTag) {
        folder.clear();
        qtState = state;
    }
    if (qtState.isEmpty() || !restoreState(qtState)) {
        return;
    }
    const QStringList folders = history();
    setHistory(folders.mid(std::max<qsizetype>(0, folders.size() - kRememberedFolders)));
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        setDirectory(folder);
    }
    if (!m_initialFileName.isEmpty()) {
        selectFile(m_initialFileName);
    }
}
