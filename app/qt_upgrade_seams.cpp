#include "app/qt_upgrade_seams.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

std::string CQtUpgradeClipboard::ReadUriList() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr || !data->hasFormat(QStringLiteral("text/uri-list"))) {
        return {};
    }
    return data->data(QStringLiteral("text/uri-list")).toStdString();
}

void CQtUpgradeClipboard::Clear() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
    }
}

bool CQtUpgradeKeyState::IsCtrlDown() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

CSODefLibraryUpgrader::SSeams CDesktopUpgradeSeams::Seams() {
    CSODefLibraryUpgrader::SSeams seams;
    seams.clipboard = &m_clipboard;
    seams.keys = &m_keys;
    seams.shell = &m_shell;
    return seams;
}
