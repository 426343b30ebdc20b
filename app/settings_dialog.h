// The "Settings" dialog: the document's regulation, units and drawing colours, the start-up update
// check and the consent to anonymous usage data, and an immediate update check. OK stores every
// value; Cancel changes nothing.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <array>
#include <cstdint>

#include "widgets/key_presses.h"

class QCheckBox;
class QComboBox;
class CZephraDoc;

// The update and usage services the dialog edits. Without them the two check boxes and "Check Now"
// are disabled.
class ISettingsServices {
public:
    virtual ~ISettingsServices() = default;
    virtual bool GetStartupCheck() = 0;
    // Stores the flag and writes it to the user's CheckUpdatesOnStartUp value.
    virtual void SetStartupCheck(bool check) = 0;
    // The stored consent: 1 given, anything else not.
    virtual int ReadConsent() = 0;
    virtual void WriteConsent(bool given) = 0;
    // Ends counting usage for this run, so that its report is not saved at exit.
    virtual void StopCollecting() = 0;
    virtual void CheckNow(QWidget* mainWindow) = 0;
};

// The services the program runs with (null until the start-up sets them).
ISettingsServices* GetSettingsServices();
void SetSettingsServices(ISettingsServices* services);

// A push button that shows a colour and lets the user pick another. Colours are 0x00BBGGRR.
class CColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit CColorButton(QWidget* parent = nullptr);
    void SetColor(std::uint32_t color);
    std::uint32_t GetColor() const { return m_color; }

private:
    void Pick();

    std::uint32_t m_color = 0;
};

class CSettingsDlg : public QDialog {
    Q_OBJECT
public:
    enum EControl : int {
        IDC_REGULATION = 1013,
        IDC_DIST_UNIT = 1015,
        IDC_VEL_UNIT = 1016,
        IDC_WEIGHT_UNIT = 1071,
        IDC_FILL_COLOR = 1050,
        IDC_LINE_COLOR = 1051,
        IDC_COMPARE1 = 1052,
        IDC_COMPARE2 = 1054,
        IDC_COMPARE3 = 1053,
        IDC_COMPARE4 = 1055,
        IDC_COMPARE5 = 1056,
        IDC_STARTUP_CHECK = 1072,
        IDC_CHECK_NOW = 3,
        IDC_CONSENT = 1069,
    };

    CSettingsDlg(CZephraDoc& doc, QWidget* parent = nullptr,
                 ISettingsServices* services = GetSettingsServices());

    QComboBox& Regulation() { return *m_regulation; }
    QComboBox& DistanceUnit() { return *m_distUnit; }
    QComboBox& VelocityUnit() { return *m_velUnit; }
    QComboBox& WeightUnit() { return *m_weightUnit; }
    CColorButton& FillColor() { return *m_fill; }
    CColorButton& CompareColor(int index) { return *m_compare[static_cast<std::size_t>(index)]; }
    QCheckBox& StartupCheck() { return *m_startupCheck; }
    QCheckBox& Consent() { return *m_consent; }
    QPushButton& CheckNowButton() { return *m_checkNow; }

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void FillControls();
    // "Check Now" is enabled with services to check through and no check running.
    void OfferCheckNow();

    CZephraDoc& m_doc;
    ISettingsServices* m_services;
    QComboBox* m_regulation = nullptr;
    QComboBox* m_distUnit = nullptr;
    QComboBox* m_velUnit = nullptr;
    QComboBox* m_weightUnit = nullptr;
    CColorButton* m_fill = nullptr;
    CColorButton* m_line = nullptr;
    std::array<CColorButton*, 5> m_compare{};
    QCheckBox* m_startupCheck = nullptr;
    QCheckBox* m_consent = nullptr;
    QPushButton* m_checkNow = nullptr;
    CKeyPresses m_helpKey{Qt::Key_F1};  // F1 opens the help once per press
};
