// CQMFileDialog: the PDF export's save dialog. Qt's own dialog (not the desktop's), so that its
// title and its labels carry the program's texts before it shows: "Look &in", "File &name",
// "Files of &type", "&Save", "Cancel" (each "&" marks the Alt key of its field or button, shown as
// an underline, never as itself). One filter, "PDF File (*.pdf)"; a name without extension
// gets ".pdf"; an existing file is only replaced after the user agreed.
//
// The dialog lists folders without looking into any file: kinds and icons come from names and the
// file system's entries alone (Qt's own icon provider reads a file whose name does not tell its type,
// on the window's thread, and a read that never ends, such as /proc/kmsg or a device, would hold the
// program). It opens in the folder last used, which it remembers between runs with the recent
// folders and its view: that state is handed to the caller to keep with the program's settings
// (RememberedState, RestoreRememberedState). Without one it opens in the user's documents folder, or
// the user's home where there is none; never in the working folder, nor in a folder that is not the
// user's own (a super-user started with another user's environment), so that nothing there is
// listed unless the user goes there.
#pragma once

#include <QByteArray>
#include <QFileDialog>
#include <QString>

class CQMFileDialog : public QFileDialog {
    Q_OBJECT
public:
    static constexpr const char* kFilter = "PDF File (*.pdf)";
    // The recent folders remembered at most.
    static constexpr int kRememberedFolders = 10;

    CQMFileDialog(const QString& initialFileName, QWidget* parent);

    void SetTitle(const QString& title);

    // What the dialog remembers for its next run: the folder of the file chosen, the recent folders
    // and its view. RestoreRememberedState takes it back, opening in that folder when it is there,
    // and keeps the proposed file name; anything else, such as an empty array, leaves the dialog as
    // it is.
    QByteArray RememberedState();
    void RestoreRememberedState(const QByteArray& state);

private:
    // Begins what RememberedState hands over, before the folder and Qt's own state.
    static constexpr const char* kStateTag = "ZephraFileDialog1";

    QString m_initialFileName;
};
