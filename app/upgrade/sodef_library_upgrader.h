// CSODefLibraryUpgrader: the library installer's logic, without widgets. At start-up it looks for a
// newer library package in the shared folder and on the clipboard, asks through the
// ISODefLibraryUpgrader operations, and installs an accepted package:
//   check   the package's entries (package_check.h) and its "ObjectLibrary.ini", read from memory;
//   stage   every entry into a staging folder inside the library folder, sizes and CRCs checked;
//   verify  the staged library opens with the key, within every bound, and has the package's version;
//   ask     only now, so that whatever the package breaks is told before the question; "Install
//           later" (or a quit) removes the staging again;
//   swap    with a journal in Saved/, rolled back on any failure (library_swap.h).
// The live library stays open and untouched until the swap, and is open again afterwards: the new
// one on success, the old one otherwise.
//
// The answerer derives from this class and implements the questions and messages; the file-name,
// folder and progress operations have defaults here.
#pragma once

#include <string>
#include <vector>

#include "app/upgrade/library_swap.h"
#include "app/upgrade/library_upgrader_iface.h"
#include "app/upgrade/upgrade_file_ops.h"
#include "app/upgrade/upgrade_seams.h"
#include "platform/zip/zip_archive.h"
#include "services/product_version.h"

class CSODefDBReader;
namespace settings {
class Hive;
}

class CSODefLibraryUpgrader : public ISODefLibraryUpgrader {
public:
    // The desktop behind the installer. None of the pointers is owned; each must outlive the installer.
    struct SSeams {
        IUpgradeClipboard* clipboard = nullptr;
        IUpgradeKeyState* keys = nullptr;
        IUpgradeShell* shell = nullptr;
        SUpgradeFileOps fileOps = SystemUpgradeFileOps();
        // The user settings, where the installer remembers the package version it told this user they
        // cannot install from the shared folder, so that it is told once; none: told at every start.
        settings::Hive* userSettings = nullptr;
    };

    // library: the live reader (open); libraryKey: the key it was opened with, for the staged check and
    // the reopen. The key is never written into a message.
    CSODefLibraryUpgrader(CSODefDBReader& library, std::string libraryKey, SSeams seams);

    // Offers the package of the highest version in the folder (files ending in ".libupg.zip"; among
    // equal versions the first name in byte order) when it is newer than the installed library.
    void CheckSharedFolder(const std::string& folder, const CModuleVersion& programVersion);
    // Offers the first local file the clipboard names when its name carries a package version; the
    // clipboard is emptied then, so the package is offered once per copy. Other clipboard content is
    // left as it is.
    void CheckClipboard(const CModuleVersion& programVersion);
    // Checks, asks and installs. True only when the package is not newer than the installed library
    // (the caller reports that); false for everything else, reported here or not reportable. A user
    // who cannot install into the library folder is not asked: told instead that an administrator
    // must install it, once per package version from the shared folder, and for each clipboard copy.
    bool InstallPackage(int version, const std::string& path, const CModuleVersion& programVersion,
                        int source);

    // The lowest package library version the program accepts.
    int MinLibraryVersion() const;
    // The installed library's version.
    int LibraryVersionNumber() const;

    int GetPackageVersion(const std::string& fileName) override;
    std::string GetLibraryFolder() override;
    std::string GetReleaseNotesName() override;
    void SetProgress(int percent) override;

    // True once the program has been asked to quit: the installer then asks and shows nothing more,
    // a question that was open counts as "install later", and an install under way stops (extracting
    // or opening the new library) and leaves the old library in place. The base answers false.
    virtual bool QuitRequested() { return false; }
    // The private temporary folder the release notes were written into; "" when none was shown. It
    // is left for the desktop's viewer: the program removes it when it ends.
    const std::string& NotesFolder() const { return m_notesFolder; }
    // The start-up has told the user already that the backup folder blocks installing: an install
    // attempt of this run does not tell it again.
    void SetInstallBlockTold() { m_blockTold = true; }

private:
    // The first local file the clipboard names; "" when it names none or cannot be read.
    std::string GetClipboardFileName();
    bool ShowReleaseNotes(ziparchive::ZipReader& package);
    // Tells that this user cannot install the package, unless told already for this shared-folder
    // package version.
    void TellNoInstallRights(int source, int version, const std::string& cause);
    // Stages the package's files and checks the staged library (its version and every bound of its
    // open): true with the staging and the files' names; otherwise told (unless a quit stopped it),
    // and nothing of it is left.
    bool Stage(ziparchive::ZipReader& package, const std::string& packagePath, int version, SStaging& staging,
               std::vector<std::string>& names);
    // Swaps the staged files in (library_swap.h) and tells what failed.
    void SwapIn(const SStaging& staging, const std::vector<std::string>& names);

    CSODefDBReader& m_library;
    std::string m_libraryKey;  // never shown or logged
    SSeams m_seams;
    std::string m_notesFolder;  // private temporary folder of the release notes, made on first use
    bool m_blockTold = false;   // the blocking backup folder was told in this run
};
