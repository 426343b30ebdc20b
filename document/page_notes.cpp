#include "document/page_notes.h"

#include "document/zephra_doc.h"
#include "platform/paths/ascii_text.h"

std::uint32_t NotePageFlag(int pageId) {
    switch (pageId) {
        case PAGE_GENERAL:
        case PAGE_HELICOPTER:
            return 0x01;
        case PAGE_DOORS:
            return 0x02;
        case PAGE_SERVICE_POINTS:
            return 0x04;
        case PAGE_JET_BLAST:
            return 0x08;
        default:
            return 0;
    }
}

bool ShapeNoteText(const std::string& text, std::string& shown) {
    if (text.size() < 2) {
        return false;
    }
    shown = text;
    const std::size_t lineBreak = shown.find("\\n", 1);
    if (lineBreak != std::string::npos) {
        shown.resize(lineBreak);
    }
    if (paths::StartsWithIgnoringAsciiCase(shown, "note")) {
        std::size_t cut = shown.find(' ');
        if (cut == std::string::npos) {
            cut = shown.find(':');
        }
        shown.erase(0, cut == std::string::npos ? 4 : cut + 1);
    }
    return true;
}

std::vector<std::string> CollectNotes(int pageId, const std::vector<std::uint32_t>& entries,
                                      const std::function<std::string(int textId)>& text) {
    std::vector<std::string> notes;
    const std::uint32_t flag = NotePageFlag(pageId);
    if (flag == 0) {
        return notes;
    }
    for (const std::uint32_t entry : entries) {
        if (((entry >> 24) & flag) == 0) {
            continue;
        }
        std::string shown;
        if (ShapeNoteText(text(static_cast<int>(entry & 0xFFFFFFu)), shown)) {
            notes.push_back(shown);
        }
    }
    return notes;
}
