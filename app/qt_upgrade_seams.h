// The library installer's view of the desktop through Qt: the clipboard's file list and the Ctrl
// key. CDesktopUpgradeSeams gathers them with the shell for the program's start-up.
#pragma once

#include "app/upgrade/sodef_library_upgrader.h"
#include "app/upgrade/upgrade_seams.h"

class CQtUpgradeClipboard : public IUpgradeClipboard {
public:
    // The "text/uri-list" of the clipboard; "" without one (or when the desktop refuses the read).
    std::string ReadUriList() override;
    void Clear() override;
};

class CQtUpgradeKeyState : public IUpgradeKeyState {
public:
    // Asks the window system for the keys held now, not the last event's.
    bool IsCtrlDown() override;
};

// Owns the desktop seams; Seams() lends them to an installer, which must not outlive this.
class CDesktopUpgradeSeams {
public:
    CSODefLibraryUpgrader::SSeams Seams();

private:
    CQtUpgradeClipboard m_clipboard;
    CQtUpgradeKeyState m_keys;
    CDesktopUpgradeShell m_shell;
};
