#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "testing/test_waits.h"
#include "widgets/qm_file_dialog.h"
#include "widgets/testing/widget_test_support.h"

namespace {

using widget_test::ButtonWithText;
using widget_test::OnNextModal;
using widget_test::WidgetTest;

class FileDialogTest : public WidgetTest {
protected:
    FileDialogTest() { EXPECT_TRUE(folder.isValid()); }
    QString InFolder(const QString& name) const { return QDir(folder.path()).filePath(name); }

    // Runs the dialog, types `name` and presses Save; `answerQuestion` answers an overwrite question
    // ("" when none is expected). Returns the chosen file, "" when the dialog was cancelled.
    QString SaveAs(const QString& name, const QString& answerQuestion, QString* question = nullptr) {
        CQMFileDialog dialog(InFolder("first.pdf"), nullptr);
        dialog.SetTitle("Save As PDF File");
        OnNextModal([&](QWidget* modal) {
            if (!answerQuestion.isEmpty()) {
                OnNextModal([&](QWidget* box) {
                    if (question != nullptr) {
                        *question =
                            qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : "";
                    }
                    ButtonWithText(box, answerQuestion)->click();
                    if (answerQuestion == "No") {
                        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
                    }
                });
            }
            auto* fileDialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(fileDialog, nullptr);
            auto* nameField = fileDialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(nameField, nullptr);
            nameField->setText(name);
            static_cast<QDialog*>(fileDialog)->accept();  // as the Save button does
        });
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }

    QTemporaryDir folder;
};

TEST_F(FileDialogTest, TitleFilterAndLabels) {
    CQMFileDialog dialog("Airbus A320.pdf", nullptr);
    dialog.SetTitle("Save As PDF File");
    EXPECT_EQ(dialog.windowTitle(), "Save As PDF File");
    EXPECT_EQ(dialog.nameFilters(), QStringList({"PDF File (*.pdf)"}));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), "&Save");
    EXPECT_EQ(dialog.labelText(QFileDialog::Reject), "Cancel");
    EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), "Look &in");
    EXPECT_EQ(dialog.labelText(QFileDialog::FileName), "File &name");
    EXPECT_EQ(dialog.labelText(QFileDialog::FileType), "Files of &type");
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
}

// What a label draws: with a buddy, "&" only marks the character after it as the label's Alt key
// ("&&" draws one "&"); without one, the text as it stands.
QString RenderedText(const QLabel& label) {
    if (label.buddy() == nullptr) {
        return label.text();
    }
    const QString text = label.text();
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        shown += text[i];
    }
    return shown;
}

TEST_F(FileDialogTest, LabelsShowNoAmpersandAndTheirAltKeysReachTheirFields) {
    CQMFileDialog dialog(InFolder("first.pdf"), nullptr);
    dialog.SetTitle("Save As PDF File");
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, test_waits::kWaitMs));
    const struct {
        const char* label;
        QString shown;
        Qt::Key key;
        const char* field;
    } rows[] = {{"lookInLabel", "Look in", Qt::Key_I, "lookInCombo"},
                {"fileNameLabel", "File name", Qt::Key_N, "fileNameEdit"},
                {"fileTypeLabel", "Files of type", Qt::Key_T, "fileTypeCombo"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const auto* label = dialog.findChild<QLabel*>(row.label);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(RenderedText(*label), row.shown);
        QTest::keyClick(&dialog, row.key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), dialog.findChild<QWidget*>(row.field));
    }
    dialog.reject();
}

// A file's kind comes from its name: a file without an extension that holds a PDF is a "File" (Qt's
// own provider would read it to call it a PDF document, on the window's thread).
TEST_F(FileDialogTest, KindsComeFromNamesNeverFromContents) {
    for (const char* name : {"noext", "plan.pdf"}) {
        QFile file(InFolder(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< >>\nendobj\n");
    }
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    CQMFileDialog dialog(InFolder("first.pdf"), nullptr);
    dialog.setNameFilter("All files (*)");  // so that the file without an extension is listed
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(model->index(folder.path())) == 3; },
                                test_waits::kWaitMs));
    EXPECT_EQ(model->type(model->index(InFolder("noext"))), "File");
    EXPECT_EQ(model->type(model->index(InFolder("plan.pdf"))), "PDF File");
    EXPECT_EQ(model->type(model->index(InFolder("sub"))), "Folder");
}

// What the dialog hands over to be remembered comes back in the next dialog with at most ten recent
// folders, the latest among them, and the next dialog keeps its own proposed name.
TEST_F(FileDialogTest, TheRememberedStateKeepsTheLatestFoldersAndTheProposedName) {
    QStringList folders;
    for (int i = 0; i < 15; ++i) {
        folders << InFolder("folder" + QString::number(i));
    }
    QByteArray state;
    {
        CQMFileDialog dialog(InFolder("first.pdf"), nullptr);
        dialog.setHistory(folders);
        state = dialog.RememberedState();
    }
    CQMFileDialog dialog("A380-800.pdf", nullptr);
    dialog.RestoreRememberedState(state);
    const QStringList restored = dialog.history();
    EXPECT_LE(restored.size(), CQMFileDialog::kRememberedFolders);
    EXPECT_TRUE(restored.contains(folders.back())) << restored.join(", ").toStdString();
    EXPECT_FALSE(restored.contains(folders.front())) << restored.join(", ").toStdString();
    EXPECT_EQ(dialog.findChild<QLineEdit*>("fileNameEdit")->text(), "A380-800.pdf");
    dialog.RestoreRememberedState("not a state");
    EXPECT_EQ(dialog.history(), restored);
}

// Without a remembered state the dialog opens in the user's documents folder, or the home where
// there is none: never in the folder the program was started from.
TEST_F(FileDialogTest, ItOpensInTheDocumentsFolderNeverInTheWorkingFolder) {
    const QString home = QDir::homePath();
    const QString documents = QDir(home).filePath("Documents");
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    for (const bool withDocuments : {true, false}) {
        SCOPED_TRACE(withDocuments ? "with a documents folder" : "without one");
        if (withDocuments) {
            ASSERT_TRUE(QDir(home).mkdir("Documents"));
        }
        CQMFileDialog dialog("A320-200.pdf", nullptr);
        EXPECT_EQ(dialog.directory().canonicalPath(), QDir(withDocuments ? documents : home).canonicalPath());
        if (withDocuments) {
            ASSERT_TRUE(QDir(documents).removeRecursively());
        }
    }
    ASSERT_TRUE(QDir::setCurrent(working));
}

TEST_F(FileDialogTest, ANameWithoutExtensionSavesAsPdf) {
    EXPECT_EQ(SaveAs(InFolder("outname"), ""), InFolder("outname.pdf"));
}

TEST_F(FileDialogTest, AnExistingFileIsReplacedOnlyAfterAsking) {
    QFile existing(InFolder("existing.pdf"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QString question;
    EXPECT_EQ(SaveAs(InFolder("existing"), "Yes", &question), InFolder("existing.pdf"));
    EXPECT_TRUE(question.contains("existing.pdf")) << question.toStdString();
    EXPECT_EQ(SaveAs(InFolder("existing.pdf"), "No"), "");
}

}  // namespace
