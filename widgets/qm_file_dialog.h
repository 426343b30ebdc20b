// CQMFileDialog: the PDF export's save dialog. Qt's own dialog (not the desktop's), so that its
// title and its labels carry the program's texts before it shows: "Look &in", "File &name",
// "Files of &type", "&Save", "Cancel" (each "&" marks the Alt key of its field or button, shown as
// an underline, never as itself). One filter, "PDF File (*.pdf)"; a name without extension
// gets ".pdf"; an existing file is only replaced after the user agreed.
#pragma once

#include <QFileDialog>
#include <QString>

class CQMFileDialog : public QFileDialog {
    Q_OBJECT
public:
    static constexpr const char* kFilter = "PDF File (*.pdf)";

    CQMFileDialog(const QString& initialFileName, QWidget* parent);

    void SetTitle(const QString& title);
    const QString& Title() const { return m_title; }

private:
    bool m_openMode = false;  // the dialog saves; an open dialog would say "&Open"
    QString m_title;
};
