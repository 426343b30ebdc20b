#include "vehicles/library/attr_display.h"

void SSODefDisplayAttr::Unset() {
    text.clear();
    size = kSizeUnset;
    code = kDisplayCodeUnset;
    UnsetStyle(style);
}

bool SSODefDisplayAttr::IsSet() const {
    return !text.empty() || code != kDisplayCodeUnset || !(size < 0.0f) || style.IsSet();
}

void SSODefDisplayAttr::Merge(const SSODefDisplayAttr& other) {
    if (!style.IsSet()) {
        style = other.style;
    }
    if (text.empty()) {
        text = other.text;
    }
    if (code == kDisplayCodeUnset) {
        code = other.code;
    }
    if (size < 0.0f) {
        size = other.size;
    }
}

void SSODefDisplayAttr::Remove(const SSODefDisplayAttr& other) {
    if (style == other.style) {
        UnsetStyle(style);
    }
    if (text == other.text) {
        text.clear();
    }
    if (code == other.code) {
        code = kDisplayCodeUnset;
    }
    if (size == other.size) {
        size = kSizeUnset;
    }
}

void SSODefDisplayAttr::Intersect(const SSODefDisplayAttr& other) {
    if (other.style.IsSet() && !(style == other.style)) {
        UnsetStyle(style);
    }
    if (!other.text.empty() && text != other.text) {
        text.clear();
    }
    if (other.code != kDisplayCodeUnset && code != other.code) {
        code = kDisplayCodeUnset;
    }
    if (other.size != kSizeUnset && size != other.size) {
        size = kSizeUnset;
    }
}
