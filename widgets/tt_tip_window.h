// The tip window of the tooltip combo boxes: one borderless window for the whole process, laid
// exactly over a text that does not fit, in the tooltip colours with a one-pixel black frame and
// the status-bar font. It never takes the focus or the mouse, so the control under it keeps its
// hover, and it hides itself 9 seconds after it was shown.
#pragma once

#include <QFont>
#include <QString>
#include <QTimer>
#include <QWidget>

class CTTTipWindow : public QWidget {
public:
    static constexpr int kShowMilliseconds = 9000;

    CTTTipWindow();

    // Shows the text on the rectangle (global coordinates) and (re)starts the hide timer.
    void ShowTip(const QString& text, const QRect& globalRect);
    void HideTip();

    const QString& Text() const { return m_text; }
    const QFont& TipFont() const { return m_font; }
    QTimer& HideTimer() { return m_hideTimer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QTimer m_hideTimer;
};
