// A print-engine front that writes every call of the painter and the tables into a log, one line
// per call, and carries it out on a real print document (so measured texts are the engine's own).
#pragma once

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/vpe_engine.h"
#include "platform/printengine/font_set.h"
#include "platform/printengine/print_document.h"

namespace doc_test {

// Wraps a CVpeDocumentEngine in an engine that logs each call before or after passing it on, so
// tests can check both the call log and the pages the real engine builds. Fonts() loads one
// FontSet on first use and keeps it for the whole process, so every CRecordingEngine measures with
// the same fonts. A load failure is reported as a test failure, and the reference to the null
// result is returned anyway. Setters log and then forward. Writes, Measure and Get forward first
// so their line can show the result. Reading calls go through AddQuery, which logQueries can
// switch off.
inline const printengine::FontSet& Fonts() {
    static std::unique_ptr<printengine::FontSet> fonts = [] {
        std::string error;
        auto loaded = printengine::FontSet::Load(&error);
        if (!loaded) {
            ADD_FAILURE() << error;
        }
        return loaded;
    }();
    return *fonts;
}

// Each Coord kind gets its own spelling, so the log tells apart a plain value (7 → "7"), a kept
// one (7 → "K7"), auto, and an extent (7 → "+7"); a kind value outside the switch gives "?".
inline std::string CoordText(printengine::Coord c) {
    switch (c.kind()) {
        case printengine::Coord::Kind::kAbsolute:
            return std::to_string(c.value());
        case printengine::Coord::Kind::kKept:
            return "K" + std::to_string(c.value());
        case printengine::Coord::Kind::kAuto:
            return "auto";
        case printengine::Coord::Kind::kExtent:
            return "+" + std::to_string(c.value());
    }
    return "?";
}

// Keeps the low 24 bits as six lower-case hex digits, so 0x01FF8000 logs as "ff8000"; the 8-char
// buffer fits the six digits and the terminator.
inline std::string ColorText(VpeColor color) {
    char text[8];
    std::snprintf(text, sizeof text, "%06x", color & 0xFFFFFFu);
    return text;
}

class CRecordingEngine final : public CVpeEngine {
public:
    // m_document must be built before m_engine, which takes a reference to it; the member order
    // below gives that order.
    CRecordingEngine() : m_document(Fonts()), m_engine(m_document) {}

    // Mutable so that const query overrides can append to it.
    mutable std::vector<std::string> log;  // one line per call
    // Set to false to keep measuring and reading calls out of the log.
    bool logQueries = true;

    printengine::PrintDocument& Document() { return m_document; }
    void Clear() { log.clear(); }
    // The lines that start with the prefix.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : log) {
            if (line.rfind(prefix, 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }

    void SetPenWidth(std::int32_t width) override {
        Add("PenWidth " + std::to_string(width));
        m_engine.SetPenWidth(width);
    }
    void SetPenStyle(int style) override {
        Add("PenStyle " + std::to_string(style));
        m_engine.SetPenStyle(style);
    }
    void SetPenColor(VpeColor color) override {
        Add("PenColor " + ColorText(color));
        m_engine.SetPenColor(color);
    }
    void SetFillMode(printengine::FillMode mode) override {
        Add(std::string("FillMode ") + (mode == printengine::FillMode::kSolid ? "solid" : "none"));
        m_engine.SetFillMode(mode);
    }
    printengine::FillMode GetFillMode() const override {
        AddQuery("GetFillMode");
        return m_engine.GetFillMode();
    }
    void SetFillColor(VpeColor color) override {
        Add("FillColor " + ColorText(color));
        m_engine.SetFillColor(color);
    }
    VpeColor GetFillColor() const override {
        AddQuery("GetFillColor");
        return m_engine.GetFillColor();
    }
    void Line(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
              printengine::Coord y2) override {
        Add("Line " + CoordText(x1) + " " + CoordText(y1) + " " + CoordText(x2) + " " + CoordText(y2));
        m_engine.Line(x1, y1, x2, y2);
    }
    void Polyline(std::span<const printengine::PagePoint> points) override {
        Add("Polyline " + PointsText(points));
        m_engine.Polyline(points);
    }
    void Polygon(std::span<const printengine::PagePoint> points) override {
        Add("Polygon " + PointsText(points));
        m_engine.Polygon(points);
    }
    void SetFont(std::string_view name, int points) override {
        Add("Font " + std::string(name) + " " + std::to_string(points));
        m_engine.SetFont(name, points);
    }
    void SetRotation(int tenths, printengine::PagePoint pivot) override {
        Add("Rotation " + std::to_string(tenths) + " about " + std::to_string(pivot.x) + "," +
            std::to_string(pivot.y));
        m_engine.SetRotation(tenths, pivot);
    }
    // The wrapped engine writes first so that LastBoxText reads the box of this very text; the log
    // shows the asked box, then the placed box in brackets.
    std::int32_t WriteBox(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
                          printengine::Coord y2, std::string_view text) override {
        const std::int32_t bottom = m_engine.WriteBox(x1, y1, x2, y2, text);
        Add("WriteBox " + BoxText(x1, y1, x2, y2) + " '" + std::string(text) + "' -> " + LastBoxText());
        return bottom;
    }
    std::int32_t WriteFramed(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
                             printengine::Coord y2, std::string_view text) override {
        const std::int32_t bottom = m_engine.WriteFramed(x1, y1, x2, y2, text);
        Add("WriteFramed " + BoxText(x1, y1, x2, y2) + " '" + std::string(text) + "'");
        return bottom;
    }
    // Logged as a query, so it disappears when logQueries is false, but measureCount still counts
    // every call.
    printengine::TextSize Measure(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
                                  printengine::Coord y2, std::string_view text, bool framed) override {
        const printengine::TextSize size = m_engine.Measure(x1, y1, x2, y2, text, framed);
        AddQuery("Measure " + BoxText(x1, y1, x2, y2) + " '" + std::string(text) +
                 "' = " + std::to_string(size.width) + "x" + std::to_string(size.height));
        ++measureCount;
        return size;
    }
    // The kept position is logged by its enum's number, together with the value read.
    std::int32_t Get(printengine::KeptPos pos) const override {
        const std::int32_t value = m_engine.Get(pos);
        AddQuery("Get " + std::to_string(static_cast<int>(pos)) + " = " + std::to_string(value));
        return value;
    }
    void Set(printengine::KeptPos pos, std::int32_t value) override {
        Add("Set " + std::to_string(static_cast<int>(pos)) + " " + std::to_string(value));
        m_engine.Set(pos, value);
    }
    void SetClickId(int id) override {
        Add("ClickId " + std::to_string(id));
        m_engine.SetClickId(id);
    }
    void SaveAttributes(int tag) override {
        Add("Save " + std::to_string(tag));
        m_engine.SaveAttributes(tag);
    }
    void RestoreAttributes(int tag) override {
        Add("Restore " + std::to_string(tag));
        m_engine.RestoreAttributes(tag);
    }
    void DropAttributes(int tag) override {
        Add("Drop " + std::to_string(tag));
        m_engine.DropAttributes(tag);
    }

    // Counts every Measure call whether logged or not; Clear does not reset it.
    mutable int measureCount = 0;

private:
    // Writes the point count, then each point as x,y, e.g. two points give "2 0,0 10,5".
    static std::string PointsText(std::span<const printengine::PagePoint> points) {
        std::ostringstream out;
        out << points.size();
        for (const printengine::PagePoint& p : points) {
            out << " " << p.x << "," << p.y;
        }
        return out.str();
    }
    static std::string BoxText(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
                               printengine::Coord y2) {
        return CoordText(x1) + " " + CoordText(y1) + " " + CoordText(x2) + " " + CoordText(y2);
    }
    // Reads the box of the document's most recently placed object, so it only names the right box
    // straight after a write.
    std::string LastBoxText() const {
        const printengine::PageBox box = m_document.LastObject();
        return "[" + std::to_string(box.left) + " " + std::to_string(box.top) + " " +
               std::to_string(box.right) + " " + std::to_string(box.bottom) + "]";
    }
    void Add(std::string line) { log.push_back(std::move(line)); }
    // Const so that const getters can log; the log is mutable for this reason.
    void AddQuery(std::string line) const {
        if (logQueries) {
            log.push_back(std::move(line));
        }
    }

    printengine::PrintDocument m_document;
    CVpeDocumentEngine m_engine;
};

}  // namespace doc_test
