// The PDF save dialog remembers its state with the user's settings: what it had when the user chose
// a file is given to the next dialog, which opens in the folder of that file and keeps its own
// proposed name; a cancelled dialog stores nothing.
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include "document/view/view_output.h"
#include "platform/registry/settings_hive.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "services/app_environment.h"
#include "testing/temp_folder.h"
#include "widgets/qm_file_dialog.h"
#include "widgets/qt_settings_folder.h"
#include "widgets/testing/widget_test_support.h"

namespace {

using widget_test::OnNextModal;

class PdfDialogStateTest : public widget_test::WidgetTest {
protected:
    settings::Bytes StoredState() {
        settings::Key key;
        settings::Bytes state;
        if (m_hive->OpenKey(GetAppRegistryKey(), key) == settings::Result::kOk) {
            static_cast<void>(key.ReadBytes(CQtPdfSaveDialog::kStateValue, state));
        }
        return state;
    }

    std::unique_ptr<settings::Hive> m_hive = settings::CreateInMemoryHive();
};

TEST_F(PdfDialogStateTest, TheStateWhenAFileIsChosenIsGivenToTheNextDialog) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CQtPdfSaveDialog pdfDialog(nullptr, *m_hive);
    OnNextModal([&](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(pdfDialog.AskPdfPath("A320-200.pdf").has_value());
    EXPECT_TRUE(StoredState().empty());

    const QString chosen = QDir(folder.path()).filePath("A320-200.pdf");
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->setHistory({folder.path()});
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(chosen);
        static_cast<QDialog*>(dialog)->accept();  // as the Save button does
    });
    const std::optional<SChosenPdf> saved = pdfDialog.AskPdfPath("A320-200.pdf");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->path, chosen.toStdString());
    EXPECT_NE(saved->confirmed, nullptr) << "the PDF is not a write under way from the user's confirmation";
    ASSERT_FALSE(StoredState().empty());

    // A new run: Qt's own settings of the run before are gone.
    const CTempFolder run;
    const CQtSettingsFolder qtSettings(run.Path().string());
    QStringList history;
    QString name;
    QString opensIn;
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        history = dialog->history();
        name = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        opensIn = dialog->directory().canonicalPath();
        dialog->reject();
    });
    EXPECT_FALSE(pdfDialog.AskPdfPath("A380-800.pdf").has_value());
    EXPECT_TRUE(history.contains(folder.path())) << history.join(", ").toStdString();
    EXPECT_EQ(name, "A380-800.pdf");
    EXPECT_EQ(opensIn, QDir(folder.path()).canonicalPath()) << "the folder last used";
}

}  // namespace
