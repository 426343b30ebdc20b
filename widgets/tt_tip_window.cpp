#include "widgets/tt_tip_window.h"

#include <QApplication>
#include <QPainter>

CTTTipWindow::CTTTipWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput),
      m_font(QApplication::font("QStatusBar")) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kShowMilliseconds);
    QObject::connect(&m_hideTimer, &QTimer::timeout, this, [this] { HideTip(); });
}

void CTTTipWindow::ShowTip(const QString& text, const QRect& globalRect) {
    m_text = text;
    setGeometry(globalRect);
    show();
    raise();
    update();
    m_hideTimer.start();
}

void CTTTipWindow::HideTip() {
    m_hideTimer.stop();
    hide();
}

void CTTTipWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setFont(m_font);
    painter.setPen(palette().color(QPalette::ToolTipText));
    // Plain text on one line: names of packages and files are shown as they are.
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}
