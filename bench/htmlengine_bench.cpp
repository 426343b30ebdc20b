// The page engine against litehtml alone, on the same page text: load (parse), layout and paint
// into a QImage. Two small pages stand for the dialogs: an update notice (heading, version table,
// release notes, a check box, buttons) and a usage consent page (paragraphs, radio buttons, a
// check box, buttons). The engine's extra work is its own tree, the markup front-end and writing
// the tree out for litehtml; a change (a new class) costs one such rebuild.
#include <benchmark/benchmark.h>
#include <litehtml.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <string>

#include "bench/bench_errors.h"
#include "platform/htmlengine/html_page.h"
#include "platform/htmlengine/html_selector.h"
#include "platform/htmlengine/master_style.h"
#include "platform/htmlengine/qt_paint_container.h"
#include "platform/htmlengine/testing/page_image.h"
#include "testing/qt_runtime_folder.h"

namespace {

// View size for both sides: the engine page gets it through SetViewSize, and the litehtml path
// lays out at kWidth and paints into a kWidth by kHeight image clipped to the same rectangle.
constexpr int kWidth = 460;
constexpr int kHeight = 340;

// One style sheet is inserted into the head of both pages, with rules for the command bar,
// buttons, popups and the shared markup below.
constexpr const char* kCommonStyle = R"(
 body { padding: 10px; background-color: #F0F0F0; font-family: Arial; font-size: 12px; }
 h1 { font-size: 15px; margin: 0 0 8px 0; color: #003366; }
 #command-bar { text-align: right; padding: 10px; border-top: 1px solid #ABABAB; }
 button { margin-left: 6px; min-width: 70px; }
 button[extstate=activebutton] { border-color: #0078D7; }
 div.ShimColor { position: fixed; left: 0; top: 0; right: 0; bottom: 0; background-color: rgba(240,240,240,0.7); }
 popup.Tooltip { border: 1px solid #767676; background-color: #FFFFE1; padding: 2px 4px; }
 .LimitsTextPanel { border: 1px solid #767676; background-color: white; }
 table.info td { padding: 2px 8px 2px 0; }
 table.info td.name { font-weight: bold; }
 ul.notes li { margin-bottom: 3px; }
 .small { font-size: 11px; color: #555555; }
)";

// Popups and an empty context menu are appended to the end of each page's body, so both pages
// carry the same extra elements.
constexpr const char* kCommonMarkup =
    "<popup id='ID#LimitsTextPanel' class='LimitsTextPanel'><div>Limits:</div><div>Minimum:<div "
    "id='MinVal'></div>"
    "</div><div>Maximum:<div id='MaxVal'></div></div></popup>"
    "<popup id='Tooltip#QuillmoorDialog' class='Tooltip'><div class='details'></div></popup>"
    "<menu class='context' id='MenuCHTMLDialog'></menu>";

// Each benchmark builds this page text once, before its timed loop, so the string work is never
// timed.
std::string UpdatePage() {
    std::string page = "<html><head><title>Check for updates</title><style>";
    page += kCommonStyle;
    page +=
        "</style></head><body><h1>A new version of Zephra is available</h1>"
        "<p>Version <b>3.2.0.118</b> can be downloaded now. You are using version 3.2.0.104.</p>"
        "<table class='info'><tr><td class='name'>Released</td><td>2026-11-30</td></tr>"
        "<tr><td class='name'>Download size</td><td>84 MB</td></tr>"
        "<tr id='licenceRow'><td class='name'>Licence</td><td>valid until 2027-06-30</td></tr></table>"
        "<p><b>What is new</b></p><ul class='notes'>"
        "<li>Jet-blast pages show break-away thrust contours for every engine option.</li>"
        "<li>The compare page aligns up to five airplanes on the main-gear centre.</li>"
        "<li>Doors and service points follow the current regulation setting.</li>"
        "<li>Printing keeps the page margins of the chosen printer.</li></ul>"
        "<div><input type='checkbox' id='checkAtStart' checked><label>Check for updates at every "
        "start</label>"
        "</div><div id='command-bar'><button id='download' name='OK' role='default-button' "
        "extstate='activebutton'>Download</button><button id='later' name='CANCEL' role='cancel-button'>Later"
        "</button></div>";
    page += kCommonMarkup;
    page += "</body></html>";
    return page;
}

std::string ConsentPage() {
    std::string page = "<html><head><title>Usage data</title><style>";
    page += kCommonStyle;
    page += "</style></head><body><h1>Help us improve Zephra</h1>";
    // The same paragraph is added four times to give the consent page a longer run of text to lay
    // out and wrap.
    for (int i = 0; i < 4; ++i) {
        page +=
            "<p>With your consent Zephra counts which pages, tools and airplane types you use. The counts "
            "are kept in report files on this computer and contain no drawings, no names of projects and no "
            "personal data. You can change your choice at any time in the settings.</p>";
    }
    page +=
        "<div><input type='radio' name='choice' id='yes' checked><label>Yes, send usage counts</label></div>"
        "<div><input type='radio' name='choice' id='no'><label>No, do not count my usage</label></div>"
        "<div class='small'><input type='checkbox' id='uncompressed'><label>Keep reports uncompressed</label>"
        "</div><div id='command-bar'><button id='ok' name='OK' role='default-button'>OK</button>"
        "<button id='cancel' name='CANCEL' role='cancel-button'>Cancel</button></div>";
    page += kCommonMarkup;
    page += "</body></html>";
    return page;
}

// Times the engine's full path each round: Load parses the text again, and PaintPageImage lays out
// the page and paints it into a new image.
void EnginePage(benchmark::State& state, const std::string& text) {
    htmlengine::HtmlPage page;
    page.SetViewSize(kWidth, kHeight);
    for (auto _ : state) {
        page.Load(text);
        QImage image = htmlengine::PaintPageImage(page);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Does the same work with litehtml only: one paint container and one context are made outside the
// loop, then each round parses, renders and draws a new document.
void LitehtmlAlone(benchmark::State& state, const std::string& text) {
    htmlengine::QtPaintContainer container;
    container.SetViewSize(kWidth, kHeight);
    litehtml::context context;
    // The context loads the htmlengine built-in master style sheet once, and each document created
    // from it starts from those defaults.
    context.load_master_stylesheet(htmlengine::BuiltInMasterStyleSheet());
    for (auto _ : state) {
        auto doc = litehtml::document::createFromUTF8(text.c_str(), &container, &context);
        // render lays the document out at the view width, and the clip below limits the paint to
        // kWidth by kHeight.
        doc->render(kWidth);
        // A new image filled white each round, so each draw starts on a blank canvas.
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        litehtml::position clip(0, 0, kWidth, kHeight);
        // The container paints through this painter only while it is set; it is cleared before
        // painter.end, so the container never keeps a painter that has ended.
        container.SetPainter(&painter);
        // litehtml hands the painter's address back to the container as its drawing handle.
        doc->draw(reinterpret_cast<litehtml::uint_ptr>(&painter), 0, 0, &clip);
        container.SetPainter(nullptr);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// One change on a loaded page (a new class on a row) and the paint that lays it out again.
void EngineChange(benchmark::State& state, const std::string& text) {
    // The page is loaded once, outside the loop, so each round times only one attribute change and
    // the repaint.
    htmlengine::HtmlPage page;
    page.SetViewSize(kWidth, kHeight);
    page.Load(text);
    // This is the first button in document order, which on the update page is the Download button.
    htmlengine::NodePtr button = htmlengine::SelectFirst(*page.Root(), "button");
    // The flag is toggled every round, so each SetAttribute really changes the class: round 1 sets
    // "pressed", round 2 sets it back to empty, and so on.
    bool on = false;
    for (auto _ : state) {
        on = !on;
        button->SetAttribute("class", on ? "pressed" : "");
        QImage image = htmlengine::PaintPageImage(page);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Each wrapper builds the page text once and hands it to the shared runner.
void BM_EngineUpdatePage(benchmark::State& s) {
    EnginePage(s, UpdatePage());
}
void BM_LitehtmlUpdatePage(benchmark::State& s) {
    LitehtmlAlone(s, UpdatePage());
}
void BM_EngineConsentPage(benchmark::State& s) {
    EnginePage(s, ConsentPage());
}
void BM_LitehtmlConsentPage(benchmark::State& s) {
    LitehtmlAlone(s, ConsentPage());
}
void BM_EngineUpdatePageChange(benchmark::State& s) {
    EngineChange(s, UpdatePage());
}

BENCHMARK(BM_EngineUpdatePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LitehtmlUpdatePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineConsentPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LitehtmlConsentPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineUpdatePageChange)->Unit(benchmark::kMicrosecond);

}  // namespace

// QT_QPA_PLATFORM is set to offscreen only when it is not already set, so Qt can start without a
// display; the QGuiApplication must exist before QPainter draws any text.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    test_scope::ProvideRuntimeFolder();
    QGuiApplication app(argc, argv);
    // Initialize reads the benchmark flags from the command line before the run, and the runner's
    // status becomes the exit code.
    benchmark::Initialize(&argc, argv);
    const int status = RunBenchmarksTellingErrors();
    benchmark::Shutdown();
    return status;
}
