#include "platform/printengine/pdf/pdf_writer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <numbers>
#include <span>
#include <vector>

#include "platform/paths/file_replacement.h"
#include "platform/printengine/pen_pattern.h"

namespace printengine {

namespace {

// The page is drawn in PDF points with cairo's transform left alone: a scaled transform would make
// cairo wrap every stroke in its own transform, which doubles the size and time of busy pages.
constexpr double kPointsPerTenth = 72.0 / 254.0;

constexpr double Pt(double tenths) {
    return tenths * kPointsPerTenth;
}

// cairo font faces for the document's font files. cairo keeps faces it has seen in its own caches,
// so the faces (and the FreeType faces under them) live as long as the process.
class CairoFonts {
public:
    static cairo_font_face_t* Face(const std::string& path) {
        static CairoFonts fonts;
        const std::lock_guard<std::mutex> lock(fonts.m_mutex);
        const auto found = fonts.m_faces.find(path);
        if (found != fonts.m_faces.end()) {
            return found->second;
        }
        FT_Face ftFace = nullptr;
        if (fonts.m_library == nullptr || FT_New_Face(fonts.m_library, path.c_str(), 0, &ftFace) != 0) {
            return nullptr;
        }
        cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, FT_LOAD_NO_HINTING);
        static cairo_user_data_key_t key;
        cairo_font_face_set_user_data(face, &key, ftFace,
                                      [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); });
        fonts.m_faces.emplace(path, face);
        return face;
    }

private:
    CairoFonts() {
        if (FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
        }
    }
    std::mutex m_mutex;
    FT_Library m_library = nullptr;
    std::map<std::string, cairo_font_face_t*> m_faces;
};

void SetColour(cairo_t* cr, Rgb c) {
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

void SetPen(cairo_t* cr, const Pen& pen) {
    SetColour(cr, pen.colour);
    cairo_set_line_width(cr, Pt(StrokeWidth(pen)));
    std::vector<double> dashes = DashPattern(pen);
    for (double& d : dashes) {
        d = Pt(d);
    }
    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
}

void PathThrough(cairo_t* cr, std::span<const PagePoint> points) {
    cairo_move_to(cr, Pt(points[0].x), Pt(points[0].y));
    for (std::size_t i = 1; i < points.size(); ++i) {
        cairo_line_to(cr, Pt(points[i].x), Pt(points[i].y));
    }
}

void DrawText(cairo_t* cr, const PageObject& object, const FontSet& fonts) {
    const PlacedText& text = *object.text;
    const PageBox& box = object.box;
    // Only a rotated text needs its own graphics state; the rest share one, which saves cairo a
    // font lookup per text.
    const bool rotated = text.rotation != 0;
    if (rotated) {
        cairo_save(cr);
        cairo_translate(cr, Pt(text.pivot.x), Pt(text.pivot.y));
        cairo_rotate(cr, -text.rotation * std::numbers::pi / 1800.0);
        cairo_translate(cr, -Pt(text.pivot.x), -Pt(text.pivot.y));
    }
    if (text.hasBackground) {
        SetColour(cr, text.background);
        cairo_rectangle(cr, Pt(box.left), Pt(box.top), Pt(box.Width()), Pt(box.Height()));
        cairo_fill(cr);
    }
    if (text.framed) {
        SetPen(cr, object.pen);
        cairo_rectangle(cr, Pt(box.left), Pt(box.top), Pt(box.Width()), Pt(box.Height()));
        cairo_stroke(cr);
    }
    cairo_font_face_t* face = CairoFonts::Face(fonts.FilePath(text.layout->style));
    if (face != nullptr) {
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, text.layout->points);
        SetColour(cr, text.colour);
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        for (std::size_t i = 0; i < text.lines.size(); ++i) {
            const TextLine& line = text.layout->lines[i];
            if (line.glyphs.empty()) {
                continue;
            }
            glyphs.clear();
            clusters.clear();
            for (std::size_t g = 0; g < line.glyphs.size(); ++g) {
                glyphs.push_back(cairo_glyph_t{line.glyphs[g], Pt(text.lines[i].x + line.offsets[g]),
                                               Pt(text.lines[i].baseline)});
                clusters.push_back(cairo_text_cluster_t{line.clusterBytes[g], 1});
            }
            cairo_show_text_glyphs(cr, line.utf8.data(), static_cast<int>(line.utf8.size()), glyphs.data(),
                                   static_cast<int>(glyphs.size()), clusters.data(),
                                   static_cast<int>(clusters.size()),
                                   static_cast<cairo_text_cluster_flags_t>(0));
        }
    }
    if (rotated) {
        cairo_restore(cr);
    }
}

void DrawPicture(cairo_t* cr, const PageObject& object, const Picture& picture) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return;
    }
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* px =
                &picture.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                               static_cast<std::size_t>(x)) *
                              4];
            const std::uint32_t a = px[3];
            const auto pre = [a](std::uint8_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre(px[0]) << 16) | (pre(px[1]) << 8) | pre(px[2]);
        }
    }
    cairo_surface_mark_dirty(image);
    cairo_save(cr);
    cairo_translate(cr, Pt(object.box.left), Pt(object.box.top));
    cairo_scale(cr, Pt(object.box.Width()) / picture.width, Pt(object.box.Height()) / picture.height);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
}

void DrawPage(cairo_t* cr, const PrintDocument& document, const Page& page) {
    for (const PageObject& object : page.objects) {
        switch (object.kind) {
            case ObjectKind::kLine:
            case ObjectKind::kPolyline:
                SetPen(cr, object.pen);
                PathThrough(cr, object.points);
                cairo_stroke(cr);
                break;
            case ObjectKind::kPolygon:
                PathThrough(cr, object.points);
                cairo_close_path(cr);
                if (object.fill.mode == FillMode::kSolid) {
                    SetColour(cr, object.fill.colour);
                    cairo_fill_preserve(cr);
                }
                SetPen(cr, object.pen);
                cairo_stroke(cr);
                break;
            case ObjectKind::kText:
                if (object.text) {
                    DrawText(cr, object, document.Fonts());
                }
                break;
            case ObjectKind::kPicture:
                if (const Picture* picture = document.FindPicture(object.pictureId)) {
                    DrawPicture(cr, object, *picture);
                }
                break;
        }
    }
}

std::string IsoDate(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// What cairo writes, gathered into pieces of kSinkPieceBytes for the file.
constexpr std::size_t kSinkPieceBytes = 64 * 1024;

struct Sink {
    paths::CFileReplacement* file = nullptr;
    std::string pending;
    bool failed = false;  // a write failed: the file's Error() says why

    bool Flush() {
        failed = failed || !file->Write(pending);
        pending.clear();
        return !failed;
    }
};

cairo_status_t WriteToSink(void* closure, const unsigned char* data, unsigned int length) {
    auto* sink = static_cast<Sink*>(closure);
    sink->pending.append(reinterpret_cast<const char*>(data), length);
    if (sink->pending.size() >= kSinkPieceBytes && !sink->Flush()) {
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

// Gives the file the PDF is written into the mode of a file saved for the user: the mode of this
// user's file it is going to replace, or else 0666 less the umask (as the file was made). A link at
// `target` is replaced itself, so what it leads to lends no mode, and neither does another user's file.
void TakeModeOfReplacedFile(const std::string& target, int fd) {
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        existing.st_uid == ::geteuid()) {
        // A folder that keeps no modes refuses this; the file is then saved with the umask's mode.
        (void)::fchmod(fd, existing.st_mode & 0777);
    }
}

}  // namespace

PdfResult WritePdf(const PrintDocument& document, const std::string& path, const PdfInfo& info) {
    PdfResult result;
    // A write under way from here: a quit waits for it, and a run that ends in its midst leaves a
    // temporary that a later start removes.
    paths::CFileReplacement file(path, 0666);
    if (file.Descriptor() < 0) {
        result.error = "cannot create a temporary file beside " + path + ": " + std::strerror(file.Error());
        return result;
    }
    TakeModeOfReplacedFile(path, file.Descriptor());
    Sink sink;
    sink.file = &file;

    const int pages = document.PageCount();
    const double widthPt = document.PageWidth() * kPointsPerTenth;
    const double heightPt = document.PageHeight() * kPointsPerTenth;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(WriteToSink, &sink, widthPt, heightPt);
    cairo_pdf_surface_restrict_to_version(surface, CAIRO_PDF_VERSION_1_5);
    const std::string date = IsoDate(info.clock ? info.clock() : std::chrono::system_clock::now());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, info.title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR, info.author.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, info.creator.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_MOD_DATE, date.c_str());

    for (const OutlineEntry& entry : document.Outline()) {
        const std::string link = "page=" + std::to_string(entry.page);
        cairo_pdf_surface_add_outline(surface, CAIRO_PDF_OUTLINE_ROOT, entry.title.c_str(), link.c_str(),
                                      static_cast<cairo_pdf_outline_flags_t>(0));
    }
    cairo_t* cr = cairo_create(surface);
    // Glyphs stand where the layout put them: no hinting of outlines or metrics.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    for (int n = 1; n <= pages; ++n) {
        DrawPage(cr, document, document.GetPage(n));
        cairo_show_page(cr);
    }
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) {
        status = cairo_surface_status(surface);
    }
    cairo_surface_destroy(surface);

    const bool written = sink.Flush();
    if (status != CAIRO_STATUS_SUCCESS || !written) {
        result.error = "cannot write the PDF file " + path + ": " +
                       (written ? cairo_status_to_string(status) : std::strerror(file.Error()));
        return result;
    }
    switch (file.Commit()) {
        case paths::CFileReplacement::EStep::kNone:
            result.ok = true;
            break;
        case paths::CFileReplacement::EStep::kReplace:
            result.error = "cannot replace " + path + ": " + std::strerror(file.Error());
            break;
        default:
            result.error = "cannot write the PDF file " + path + ": " + std::strerror(file.Error());
    }
    return result;
}

}  // namespace printengine
