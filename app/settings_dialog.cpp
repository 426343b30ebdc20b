#include "app/settings_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "document/view/view_top_bar_logic.h"
#include "document/zephra_doc.h"
#include "platform/paths/writes_under_way.h"
#include "services/help.h"
#include "services/ui/update_check_activity.h"
#include "vehicles/library/aerodrome_codes.h"
#include "widgets/dialog_units.h"

namespace {

constexpr int kSettingsHelpTopic = 109;
ISettingsServices* g_services = nullptr;

QColor FromColorRef(std::uint32_t c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

std::uint32_t ToColorRef(const QColor& c) {
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}

// Selects the entry whose item data is `value`; the first entry when none has it.
void SelectByData(QComboBox& box, int value) {
    const int index = box.findData(value);
    box.setCurrentIndex(index >= 0 ? index : 0);
}

}  // namespace

ISettingsServices* GetSettingsServices() {
    return g_services;
}

void SetSettingsServices(ISettingsServices* services) {
    g_services = services;
}

CColorButton::CColorButton(QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, &CColorButton::Pick);
}

void CColorButton::SetColor(std::uint32_t color) {
    m_color = color & 0x00FFFFFFu;
    QPixmap swatch(std::max(8, width() - 12), std::max(6, height() - 10));
    swatch.fill(FromColorRef(m_color));
    QPainter painter(&swatch);
    painter.setPen(Qt::black);
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    painter.end();
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
}

void CColorButton::Pick() {
    const QColor chosen = QColorDialog::getColor(FromColorRef(m_color), this);
    if (chosen.isValid()) {
        SetColor(ToColorRef(chosen));
    }
}

CSettingsDlg::CSettingsDlg(CZephraDoc& doc, QWidget* parent, ISettingsServices* services)
    : QDialog(parent), m_doc(doc), m_services(services) {
    setWindowTitle("Settings");
    const SDialogBaseUnits base = DialogBaseUnits(DialogFont());
    auto rect = [&base](int l, int t, int w, int h) { return DialogRectToPixels(l, t, w, h, base); };
    setFixedSize(rect(0, 0, 337, 221).size());

    auto group = [&](const char* title, QRect r) {
        auto* box = new QGroupBox(title, this);
        box->setGeometry(r);
        box->lower();
    };
    group("General", rect(7, 5, 182, 84));
    group("Automatic Update Notification", rect(7, 96, 182, 32));
    group("Usage Data Collection", rect(7, 133, 182, 28));
    group("Overview", rect(195, 5, 135, 48));
    group("Compare", rect(195, 57, 135, 102));

    auto label = [&](const char* text, QRect r) {
        auto* l = new QLabel(text, this);
        l->setGeometry(r);
    };
    auto combo = [&](QRect r) {
        auto* box = new QComboBox(this);
        box->setGeometry(r.x(), r.y(), r.width(), rect(0, 0, 0, 14).height());
        return box;
    };
    label("Regulation:", rect(15, 20, 55, 10));
    m_regulation = combo(rect(74, 18, 107, 85));
    label("Distance unit:", rect(15, 37, 55, 10));
    m_distUnit = combo(rect(74, 35, 107, 85));
    label("Velocity unit:", rect(15, 54, 55, 10));
    m_velUnit = combo(rect(74, 52, 107, 65));
    label("Weight unit:", rect(15, 73, 55, 10));
    m_weightUnit = combo(rect(74, 71, 107, 45));

    auto colorButton = [&](const char* text, int labelLeft, QRect r) {
        label(text, QRect(rect(labelLeft, 0, 0, 0).x(), r.y() + 2, r.x() - rect(labelLeft, 0, 0, 0).x(),
                          r.height()));
        auto* button = new CColorButton(this);
        button->setGeometry(r);
        return button;
    };
    m_fill = colorButton("Fill color:", 203, rect(254, 15, 69, 14));
    m_line = colorButton("Line color:", 203, rect(254, 33, 69, 14));
    m_compare[0] = colorButton("Airplane 1:", 203, rect(253, 68, 69, 14));
    m_compare[1] = colorButton("Airplane 2:", 203, rect(253, 86, 69, 14));
    m_compare[2] = colorButton("Airplane 3:", 203, rect(253, 104, 69, 14));
    m_compare[3] = colorButton("Airplane 4:", 203, rect(253, 121, 69, 14));
    m_compare[4] = colorButton("Airplane 5:", 203, rect(253, 139, 69, 14));

    m_startupCheck = new QCheckBox("Check on Startup", this);
    m_startupCheck->setGeometry(rect(15, 109, 100, 12));
    m_checkNow = new QPushButton("Check Now", this);
    m_checkNow->setGeometry(rect(132, 108, 50, 14));
    m_consent = new QCheckBox("Allow anonymous usage data collection", this);
    m_consent->setGeometry(rect(15, 145, 170, 12));

    auto* ok = new QPushButton("OK", this);
    ok->setGeometry(rect(222, 200, 50, 14));
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setGeometry(rect(280, 200, 50, 14));
    connect(ok, &QPushButton::clicked, this, &CSettingsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSettingsDlg::reject);
    connect(m_checkNow, &QPushButton::clicked, this, [this] {
        if (m_services == nullptr) {
            return;
        }
        const bool startupCheckBefore = m_services->GetStartupCheck();
        // The button is disabled while the check runs, which takes the keyboard from it: it comes back.
        const bool focused = m_checkNow->hasFocus();
        m_services->CheckNow(window()->parentWidget() != nullptr ? window()->parentWidget()->window()
                                                                 : nullptr);
        if (focused) {
            m_checkNow->setFocus(Qt::OtherFocusReason);
        }
        // The notification that the check may show has a start-up box of its own, stored when the
        // user closes it. That answer is the newer one: OK must not write this box's older state
        // back over it.
        const bool startupCheckAfter = m_services->GetStartupCheck();
        if (startupCheckAfter != startupCheckBefore) {
            m_startupCheck->setChecked(startupCheckAfter);
        }
    });
    // The windows keep taking input while a check waits: one check at a time, the start-up check's
    // included.
    connect(&CUpdateCheckActivity::Get(), &CUpdateCheckActivity::RunningChanged, this,
            &CSettingsDlg::OfferCheckNow);
    FillControls();
}

void CSettingsDlg::OfferCheckNow() {
    m_checkNow->setEnabled(m_services != nullptr && !CUpdateCheckActivity::Get().IsRunning());
}

void CSettingsDlg::FillControls() {
    const SDocSettings& s = m_doc.Settings();
    m_regulation->addItem("ICAO", regulation_setting::kIcao);
    m_regulation->addItem("EASA", regulation_setting::kEasa);
    m_regulation->addItem("FAA", regulation_setting::kFaa);
    SelectByData(*m_regulation, RegulationSettingInUse(s.m_nRegulation));
    // Inches are a unit the pages show but the list does not offer: a stored inches setting is listed
    // too, so that the dialog shows what the pages show and OK keeps it.
    for (const int unit : {1, 2, 4, 5}) {
        if (unit != 4 || s.m_nDistUnit == 4) {
            m_distUnit->addItem(QString::fromStdString(GetLengthUnitLongName(unit)), unit);
        }
    }
    SelectByData(*m_distUnit, s.m_nDistUnit);
    for (const int unit : {11, 12, 13}) {
        m_velUnit->addItem(QString::fromStdString(GetSpeedUnitLongName(unit)), unit);
    }
    SelectByData(*m_velUnit, s.m_nVelUnit);
    m_weightUnit->addItem("kg", 0);
    m_weightUnit->addItem("lb", 1);
    SelectByData(*m_weightUnit, s.m_nWeightUnit);

    m_fill->SetColor(s.m_crFill);
    m_line->SetColor(s.m_crAirplane);
    for (std::size_t i = 0; i < m_compare.size(); ++i) {
        m_compare[i]->SetColor(s.m_crCompare[i]);
    }
    const bool services = m_services != nullptr;
    m_startupCheck->setEnabled(services);
    m_consent->setEnabled(services);
    OfferCheckNow();
    if (services) {
        m_startupCheck->setChecked(m_services->GetStartupCheck());
        m_consent->setChecked(m_services->ReadConsent() == 1);
    }
}

void CSettingsDlg::accept() {
    SDocSettings& s = m_doc.Settings();
    s.m_nRegulation = m_regulation->currentData().toInt();
    s.m_nDistUnit = m_distUnit->currentData().toInt();
    s.m_nVelUnit = m_velUnit->currentData().toInt();
    s.m_nWeightUnit = m_weightUnit->currentData().toInt();
    s.m_crAirplane = m_line->GetColor();
    s.m_crFill = m_fill->GetColor();
    for (std::size_t i = 0; i < m_compare.size(); ++i) {
        s.m_crCompare[i] = m_compare[i]->GetColor();
    }
    ApplyRegulationSetting(s.m_nRegulation);
    // Every answer is stored now, not at exit: a crash, a kill or the end of the desktop session
    // keeps it. The answers are one write under way for a quit that comes meanwhile: all of them are
    // kept, not the first few.
    const paths::CWriteUnderWay storing("the settings");
    m_doc.StoreSettings();
    if (m_services != nullptr) {
        m_services->SetStartupCheck(m_startupCheck->isChecked());
        const bool consent = m_consent->isChecked();
        m_services->WriteConsent(consent);
        if (!consent) {
            m_services->StopCollecting();
        }
    }
    QDialog::accept();
}

void CSettingsDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        // Once per press, not per repeat of a held key, and as every way to open help is taken.
        if (m_helpKey.Take(*event) && TakeHelpRequest()) {
            ShowHelpTopic(kSettingsHelpTopic);
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void CSettingsDlg::keyReleaseEvent(QKeyEvent* event) {
    m_helpKey.Take(*event);
    QDialog::keyReleaseEvent(event);
}
