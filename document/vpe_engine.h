// CVpeEngine: the print-engine operations that the painter and the print tables use, as one small
// interface. The program draws through CVpeDocumentEngine (a PrintDocument); tests put a recorder
// in front of it to read the calls in order.
//
// Conventions: page units of 0.1 mm, y growing downwards; colours as COLORREF 0x00BBGGRR.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/printengine/coord.h"
#include "platform/printengine/page_objects.h"
#include "platform/printengine/print_document.h"

using VpeColor = std::uint32_t;  // COLORREF 0x00BBGGRR

class CVpeEngine {
public:
    virtual ~CVpeEngine() = default;

    virtual void SetPenWidth(std::int32_t width) = 0;
    virtual void SetPenStyle(int style) = 0;
    virtual void SetPenColor(VpeColor color) = 0;
    virtual void SetFillMode(printengine::FillMode mode) = 0;
    virtual printengine::FillMode GetFillMode() const = 0;
    virtual void SetFillColor(VpeColor color) = 0;
    virtual VpeColor GetFillColor() const = 0;

    virtual void Line(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
                      printengine::Coord y2) = 0;
    virtual void Polyline(std::span<const printengine::PagePoint> points) = 0;
    virtual void Polygon(std::span<const printengine::PagePoint> points) = 0;

    virtual void SetFont(std::string_view name, int points) = 0;
    // Following texts turn counter-clockwise about the pivot (the anchor of the drawn text).
    virtual void SetRotation(int tenthsOfDegree, printengine::PagePoint pivot) = 0;
    // Returns the bottom of the written box.
    virtual std::int32_t WriteBox(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
                                  printengine::Coord y2, std::string_view text) = 0;
    virtual std::int32_t WriteFramed(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
                                     printengine::Coord y2, std::string_view text) = 0;
    virtual printengine::TextSize Measure(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
                                          printengine::Coord y2, std::string_view text, bool framed) = 0;
    // Measure that keeps what it found for a WriteFramedMeasured of the same string; engines that keep
    // nothing measure plainly and leave `kept` empty.
    virtual printengine::TextSize MeasureKept(printengine::Coord x1, printengine::Coord y1,
                                              printengine::Coord x2, printengine::Coord y2,
                                              std::string_view text, bool framed,
                                              printengine::MeasuredText* kept) {
        (void)kept;
        return Measure(x1, y1, x2, y2, text, framed);
    }
    // WriteBox of a string measured into `kept` (taken only where it applies).
    virtual std::int32_t WriteBoxMeasured(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
                                          printengine::Coord y2, std::string_view text,
                                          const printengine::MeasuredText& kept) {
        (void)kept;
        return WriteBox(x1, y1, x2, y2, text);
    }
    // WriteFramed of a string measured into `kept` (taken only where it applies).
    virtual std::int32_t WriteFramedMeasured(printengine::Coord x1, printengine::Coord y1,
                                             printengine::Coord x2, printengine::Coord y2,
                                             std::string_view text, const printengine::MeasuredText& kept) {
        (void)kept;
        return WriteFramed(x1, y1, x2, y2, text);
    }

    virtual std::int32_t Get(printengine::KeptPos pos) const = 0;
    virtual void Set(printengine::KeptPos pos, std::int32_t value) = 0;
    virtual void SetClickId(int id) = 0;

    virtual void SaveAttributes(int tag) = 0;
    virtual void RestoreAttributes(int tag) = 0;
    virtual void DropAttributes(int tag) = 0;
};

// The engine calls carried out on a print-engine document.
class CVpeDocumentEngine final : public CVpeEngine {
public:
    explicit CVpeDocumentEngine(printengine::PrintDocument& document) : m_document(document) {}

    void SetPenWidth(std::int32_t width) override { m_document.SetPenWidth(width); }
    void SetPenStyle(int style) override { m_document.SetPenStyle(style); }
    void SetPenColor(VpeColor color) override {
        m_document.SetPenColour(printengine::Rgb::FromColorRef(color));
    }
    void SetFillMode(printengine::FillMode mode) override { m_document.SetFillMode(mode); }
    printengine::FillMode GetFillMode() const override { return m_document.GetFillMode(); }
    void SetFillColor(VpeColor color) override {
        m_document.SetFillColour(printengine::Rgb::FromColorRef(color));
    }
    VpeColor GetFillColor() const override;

    void Line(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
              printengine::Coord y2) override {
        m_document.Line(x1, y1, x2, y2);
    }
    void Polyline(std::span<const printengine::PagePoint> points) override { m_document.Polyline(points); }
    void Polygon(std::span<const printengine::PagePoint> points) override { m_document.Polygon(points); }

    void SetFont(std::string_view name, int points) override { m_document.SetFont(name, points); }
    void SetRotation(int tenthsOfDegree, printengine::PagePoint pivot) override {
        m_document.SetRotation(tenthsOfDegree, pivot);
    }
    std::int32_t WriteBox(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
                          printengine::Coord y2, std::string_view text) override {
        return m_document.WriteBox(x1, y1, x2, y2, text);
    }
    std::int32_t WriteFramed(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
                             printengine::Coord y2, std::string_view text) override {
        return m_document.WriteFramed(x1, y1, x2, y2, text);
    }
    printengine::TextSize Measure(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
                                  printengine::Coord y2, std::string_view text, bool framed) override {
        return m_document.Measure(x1, y1, x2, y2, text, framed);
    }
    printengine::TextSize MeasureKept(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
                                      printengine::Coord y2, std::string_view text, bool framed,
                                      printengine::MeasuredText* kept) override {
        return m_document.Measure(x1, y1, x2, y2, text, framed, kept);
    }
    std::int32_t WriteBoxMeasured(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
                                  printengine::Coord y2, std::string_view text,
                                  const printengine::MeasuredText& kept) override {
        return m_document.WriteBox(x1, y1, x2, y2, text, kept);
    }
    std::int32_t WriteFramedMeasured(printengine::Coord x1, printengine::Coord y1, printengine::Coord x2,
                                     printengine::Coord y2, std::string_view text,
                                     const printengine::MeasuredText& kept) override {
        return m_document.WriteFramed(x1, y1, x2, y2, text, kept);
    }

    std::int32_t Get(printengine::KeptPos pos) const override { return m_document.Get(pos); }
    void Set(printengine::KeptPos pos, std::int32_t value) override { m_document.Set(pos, value); }
    void SetClickId(int id) override { m_document.SetClickId(id); }

    void SaveAttributes(int tag) override { m_document.SaveAttributes(tag); }
    void RestoreAttributes(int tag) override { m_document.RestoreAttributes(tag); }
    void DropAttributes(int tag) override { m_document.DropAttributes(tag); }

    printengine::PrintDocument& Document() { return m_document; }

private:
    printengine::PrintDocument& m_document;
};
