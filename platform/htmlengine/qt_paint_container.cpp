#include "platform/htmlengine/qt_paint_container.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "platform/paths/ascii_text.h"

namespace htmlengine {
namespace {

QPainter* PainterOf(litehtml::uint_ptr hdc) {
    return reinterpret_cast<QPainter*>(hdc);
}

QColor ToQColor(const litehtml::web_color& c) {
    return QColor(c.red, c.green, c.blue, c.alpha);
}

QRect ToQRect(const litehtml::position& p) {
    return QRect(p.x, p.y, p.width, p.height);
}

}  // namespace

QString MapFontFamily(const std::string& cssFamilies) {
    // The first family of the list decides; generic and well-known names map to their face.
    std::string first = cssFamilies.substr(0, cssFamilies.find(','));
    std::string lower;
    for (char c : first) {
        if (c != '"' && c != '\'') {
            lower += paths::AsciiLower(c);
        }
    }
    auto has = [&](const char* word) { return lower.find(word) != std::string::npos; };
    if (has("mono") || has("courier") || has("consol")) {
        return QStringLiteral("Liberation Mono");
    }
    if ((has("serif") && !has("sans")) || has("times") || has("georgia")) {
        return QStringLiteral("Liberation Serif");
    }
    return QStringLiteral("Liberation Sans");
}

QtPaintContainer::~QtPaintContainer() = default;

const QImage* QtPaintContainer::Image(const std::string& url) {
    auto it = images_.find(url);
    if (it == images_.end()) {
        std::unique_ptr<QImage> image;
        if (request_) {
            if (auto bytes = request_(url)) {
                auto decoded = std::make_unique<QImage>();
                if (decoded->loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                                          static_cast<int>(bytes->size()))) {
                    image = std::move(decoded);
                }
            }
        }
        it = images_.emplace(url, std::move(image)).first;
    }
    return it->second.get();
}

QFont QtPaintContainer::FontOf(litehtml::uint_ptr font) const {
    return font ? reinterpret_cast<const FontEntry*>(font)->font : QFont(QStringLiteral("Liberation Sans"));
}

litehtml::uint_ptr QtPaintContainer::create_font(const char* faceName, int size, int weight,
                                                 litehtml::font_style italic, unsigned int decoration,
                                                 litehtml::font_metrics* fm) {
    QString family = MapFontFamily(faceName ? faceName : "");
    // Every layout of a page asks for the same few fonts: keep them, with their measured words,
    // for the container's life.
    std::string key = family.toStdString() + '/' + std::to_string(size) + '/' + std::to_string(weight) + '/' +
                      std::to_string(static_cast<int>(italic)) + '/' + std::to_string(decoration);
    auto& slot = fonts_[key];
    if (!slot) {
        QFont font(family);
        font.setPixelSize(std::max(1, size));
        font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
        font.setItalic(italic == litehtml::fontStyleItalic);
        font.setUnderline(decoration & litehtml::font_decoration_underline);
        font.setStrikeOut(decoration & litehtml::font_decoration_linethrough);
        slot = std::make_unique<FontEntry>(FontEntry{font, QFontMetrics(font), decoration, {}});
    }
    FontEntry* entry = slot.get();
    if (fm) {
        fm->ascent = entry->metrics.ascent();
        fm->descent = entry->metrics.descent();
        fm->height = entry->metrics.height();
        fm->x_height = entry->metrics.xHeight();
        fm->draw_spaces = decoration != 0;
    }
    return reinterpret_cast<litehtml::uint_ptr>(entry);
}

void QtPaintContainer::delete_font(litehtml::uint_ptr) {
    // Fonts stay in the cache until the container ends.
}

int QtPaintContainer::text_width(const char* text, litehtml::uint_ptr font) {
    if (!font || !text) {
        return 0;
    }
    auto* entry = reinterpret_cast<FontEntry*>(font);
    auto [it, fresh] = entry->widths.try_emplace(text, 0);
    if (fresh) {
        it->second = entry->metrics.horizontalAdvance(QString::fromUtf8(text));
    }
    return it->second;
}

void QtPaintContainer::draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr font,
                                 litehtml::web_color color, const litehtml::position& pos) {
    QPainter* p = PainterOf(hdc);
    if (!p || !font) {
        return;
    }
    const auto* entry = reinterpret_cast<const FontEntry*>(font);
    p->setFont(entry->font);
    p->setPen(ToQColor(color));
    p->drawText(pos.x, pos.y + entry->metrics.ascent(), QString::fromUtf8(text));
}

int QtPaintContainer::pt_to_px(int pt) const {
    return static_cast<int>(std::lround(pt * 96.0 / 72.0));
}

void QtPaintContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
    QPainter* p = PainterOf(hdc);
    if (!p) {
        return;
    }
    QRect r = ToQRect(marker.pos);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(ToQColor(marker.color));
    if (marker.marker_type == litehtml::list_style_type_circle) {
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(r);
    } else if (marker.marker_type == litehtml::list_style_type_square) {
        p->fillRect(r, ToQColor(marker.color));
    } else if (marker.marker_type != litehtml::list_style_type_none) {
        p->setBrush(ToQColor(marker.color));
        p->drawEllipse(r);
    }
    p->restore();
}

void QtPaintContainer::load_image(const char* src, const char*, bool) {
    if (src) {
        Image(src);
    }
}

void QtPaintContainer::get_image_size(const char* src, const char*, litehtml::size& sz) {
    const QImage* image = src ? Image(src) : nullptr;
    sz.width = image ? image->width() : 0;
    sz.height = image ? image->height() : 0;
}

void QtPaintContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
    QPainter* p = PainterOf(hdc);
    if (!p) {
        return;
    }
    QRect clip = ToQRect(bg.clip_box);
    if (bg.color.alpha > 0) {
        const auto& r = bg.border_radius;
        if (r.top_left_x || r.top_right_x || r.bottom_left_x || r.bottom_right_x) {
            QPainterPath path;
            path.addRoundedRect(clip, r.top_left_x, r.top_left_y);
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->fillPath(path, ToQColor(bg.color));
            p->restore();
        } else {
            p->fillRect(clip, ToQColor(bg.color));
        }
    }
    if (bg.image.empty()) {
        return;
    }
    const QImage* image = Image(bg.image);
    if (!image) {
        return;  // a picture the host does not have is simply not drawn
    }
    p->save();
    p->setClipRect(clip, Qt::IntersectClip);
    QSize size(bg.image_size.width > 0 ? bg.image_size.width : image->width(),
               bg.image_size.height > 0 ? bg.image_size.height : image->height());
    int x0 = bg.position_x, y0 = bg.position_y;
    auto repeatX =
        bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
    auto repeatY =
        bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
    if (repeatX || repeatY) {
        int startX =
            repeatX ? clip.left() - ((clip.left() - x0) % size.width() + size.width()) % size.width() : x0;
        int startY =
            repeatY ? clip.top() - ((clip.top() - y0) % size.height() + size.height()) % size.height() : y0;
        for (int y = startY; y < clip.bottom() + 1; y += size.height()) {
            for (int x = startX; x < clip.right() + 1; x += size.width()) {
                p->drawImage(QRect(QPoint(x, y), size), *image);
                if (!repeatX) {
                    break;
                }
            }
            if (!repeatY) {
                break;
            }
        }
    } else {
        p->drawImage(QRect(QPoint(x0, y0), size), *image);
    }
    p->restore();
}

void QtPaintContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b,
                                    const litehtml::position& pos, bool) {
    QPainter* p = PainterOf(hdc);
    if (!p) {
        return;
    }
    auto side = [&](const litehtml::border& border, QRect r) {
        if (border.width <= 0 || border.style == litehtml::border_style_none ||
            border.style == litehtml::border_style_hidden || border.color.alpha == 0) {
            return;
        }
        p->fillRect(r, ToQColor(border.color));
    };
    side(b.top, QRect(pos.x, pos.y, pos.width, b.top.width));
    side(b.bottom, QRect(pos.x, pos.bottom() - b.bottom.width, pos.width, b.bottom.width));
    side(b.left, QRect(pos.x, pos.y, b.left.width, pos.height));
    side(b.right, QRect(pos.right() - b.right.width, pos.y, b.right.width, pos.height));
}

void QtPaintContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
    QString t = QString::fromStdString(text);
    if (tt == litehtml::text_transform_uppercase) {
        t = t.toUpper();
    } else if (tt == litehtml::text_transform_lowercase) {
        t = t.toLower();
    } else if (tt == litehtml::text_transform_capitalize && !t.isEmpty()) {
        t[0] = t[0].toUpper();
    }
    text = t.toStdString();
}

void QtPaintContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring&) {
    // The page's own imports were resolved while it loaded; this serves a sheet litehtml still
    // asks for, through the host only.
    text.clear();
    if (request_ && !url.empty()) {
        if (auto css = request_(url)) {
            text = DipToPx(*css);
        }
    }
}

void QtPaintContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) {
    if (!painter_) {
        return;
    }
    painter_->save();
    painter_->setClipRect(ToQRect(pos), Qt::IntersectClip);
    ++clipDepth_;
}

void QtPaintContainer::del_clip() {
    if (painter_ && clipDepth_ > 0) {
        painter_->restore();
        --clipDepth_;
    }
}

void QtPaintContainer::get_client_rect(litehtml::position& client) const {
    client = litehtml::position(0, 0, viewWidth_, viewHeight_);
}

std::shared_ptr<litehtml::element> QtPaintContainer::create_element(
    const char* tag, const litehtml::string_map& attributes, const std::shared_ptr<litehtml::document>& doc) {
    return factory_ ? factory_(tag, attributes, doc) : nullptr;
}

void QtPaintContainer::get_media_features(litehtml::media_features& media) const {
    media.type = litehtml::media_type_screen;
    media.width = viewWidth_;
    media.height = viewHeight_;
    media.device_width = viewWidth_;
    media.device_height = viewHeight_;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
}

void QtPaintContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    language = "en";
    culture.clear();
}

}  // namespace htmlengine
