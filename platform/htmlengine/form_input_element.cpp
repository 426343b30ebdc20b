#include "platform/htmlengine/form_input_element.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include "platform/htmlengine/html_node.h"
#include "platform/htmlengine/qt_paint_container.h"
#include "platform/paths/ascii_text.h"

namespace htmlengine {

FormInputElement::FormInputElement(const std::shared_ptr<litehtml::document>& doc, Type type, bool checked,
                                   std::string text)
    : litehtml::html_tag(doc), type_(type), checked_(checked), text_(std::move(text)) {}

FormInputElement::Type FormInputElement::TypeOf(const std::string& typeAttribute) {
    std::string t = paths::AsciiLowered(typeAttribute);
    if (t.empty() || t == "text" || t == "number" || t == "search" || t == "integer" || t == "decimal") {
        return Type::Text;
    }
    if (t == "password")
        return Type::Password;
    if (t == "checkbox")
        return Type::CheckBox;
    if (t == "radio")
        return Type::Radio;
    if (t == "button" || t == "submit" || t == "reset")
        return Type::Button;
    return Type::Other;
}

void FormInputElement::draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) {
    litehtml::html_tag::draw(hdc, x, y, clip);  // background and border
    auto* painter = reinterpret_cast<QPainter*>(hdc);
    if (!painter) {
        return;
    }
    QRect box(m_pos.x + x, m_pos.y + y, m_pos.width, m_pos.height);
    litehtml::web_color c = get_color("color", true, litehtml::web_color(0, 0, 0));
    QColor color(c.red, c.green, c.blue, c.alpha);
    painter->save();
    switch (type_) {
        case Type::CheckBox:
            if (checked_) {
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(QPen(color, 2));
                QRectF r = QRectF(box).adjusted(2.5, 2.5, -2.5, -2.5);
                QPainterPath tick;
                tick.moveTo(r.left(), r.center().y());
                tick.lineTo(r.left() + r.width() * 0.4, r.bottom());
                tick.lineTo(r.right(), r.top());
                painter->drawPath(tick);
            }
            break;
        case Type::Radio: {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(QColor(0x33, 0x33, 0x33), 1));
            painter->setBrush(Qt::white);
            painter->drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
            if (checked_) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(color);
                painter->drawEllipse(QRectF(box).adjusted(3.5, 3.5, -3.5, -3.5));
            }
            break;
        }
        case Type::Text:
        case Type::Password:
        case Type::Button: {
            auto* container = static_cast<QtPaintContainer*>(get_document()->container());
            painter->setFont(container->FontOf(get_font()));
            painter->setPen(color);
            painter->setClipRect(box, Qt::IntersectClip);
            QString shown = QString::fromUtf8(text_.c_str());
            if (type_ == Type::Password) {
                shown = QString(shown.size(), QChar(0x2022));
            }
            Qt::Alignment align =
                Qt::AlignVCenter | (type_ == Type::Button ? Qt::AlignHCenter : Qt::AlignLeft);
            painter->drawText(QRectF(box), shown, QTextOption(align));
            break;
        }
        case Type::Other:
            break;
    }
    painter->restore();
}

}  // namespace htmlengine
