// CZephraDoc: the program's one document. It holds what is shown (the selection of one airplane or
// helicopter in Overview, up to five airplanes in Compare), the mode and the File tab, the current
// page, the zoom, the display settings kept under the user's application key, the page colours and
// the colour table of the page builders. It holds no widget: the view and the left form observe it
// and are told what changed by UpdateAllViews with an UpdateHint.
//
// The document answers the unit service which unit the user chose (registered while it lives) and
// the object tree which text belongs to a text id. It runs the numbered commands that reach it (page,
// zoom, compare style, print, printer setup, F1 help) and prints, sets up the printer and writes the
// PDF through the desktop's dialogs the program hands in. Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/doc_output.h"
#include "document/doc_settings.h"
#include "document/update_hint.h"
#include "geometry/block_descriptor.h"
#include "geometry/qm_values.h"
#include "geometry/unit_server.h"
#include "platform/registry/settings_hive.h"
#include "vehicles/library/veh_handle.h"

class CSODefCalcAirplane;
class CSODefCalcHelicopter;
class CSODefDataAirplane;
class CSODefDataBase;
class CSODefDataHelicopter;
class CSODefServiceArr;
class CVpeTable;
class CQM2DPoint;

namespace printengine {
class PrintDocument;
class TextLayoutCache;
}  // namespace printengine

// Page ids of the data sheets.
enum DataSheetPage : int {
    PAGE_GENERAL = 1,
    PAGE_JET_BLAST = 2,
    PAGE_DOORS = 3,
    PAGE_SERVICE_POINTS = 4,
    PAGE_SERVICE_ARRANGEMENT = 5,
    PAGE_COMPARE = 6,
    PAGE_HELICOPTER = 7,
};

struct SBuiltPage {
    int id = 0;               // DataSheetPage
    std::string name;         // shown in the page combo and the outline
    int firstSheet = 1;       // the print-engine page the page starts on
    int sheets = 1;           // how many print-engine pages it takes: it continues where its parts do not fit
    double markGrowth = 1.0;  // how many times their own size its numbered discs are drawn
};

// Page margins in 0.1 mm.
struct SPageMargins {
    std::int32_t left = 100;
    std::int32_t top = 100;
    std::int32_t right = 100;
    std::int32_t bottom = 100;
};

// Builds one page: fills the drawing block and the table, true when the page exists.
using PageBuilder = std::function<bool(CBlockDescriptor& page, CVpeTable& table)>;

// Draws the helicopter's view of its display mode (1 plan, 2 and 3 the elevations) into the block.
using HelicopterViewDrawer = std::function<void(CSODefCalcHelicopter& calc, CBlockDescriptor& block)>;

// What the page footer reads from outside the document: the clock, the locale of the date text and
// the version texts. Tests fix all of them so that pages come out the same on every run.
struct SPageFooterSource {
    std::function<std::tm()> now;          // local time; the system clock when empty
    std::string localeName;                // "" the user's locale, "C" for fixed texts
    std::function<std::string()> version;  // "program version/library version"; built in when empty
};

// Hooks into the parts of the program that surround page assembly; each may stay empty.
struct SPageAssemblyHooks {
    std::function<void(int pageNumber)> showPage;  // the preview shows the page
    std::function<void()> updateTopBar;            // after every rebuild
    std::function<void(bool busy)> waitCursor;     // while the pages are built
};

// The state of a numbered command of the document.
struct SCommandState {
    bool enabled = true;   // a disabled command does nothing
    bool checked = false;  // the command names what is shown now
};

// An object that was picked but could not be loaded: its id and a sentence for the user that names
// the object and what is wrong with it ("The airplane "B737-800" (object 1008) cannot be shown: the
// stored definition does not unpack: ...").
struct SSelectionFailure {
    unsigned objectId = 0;
    std::string message;
};

// The text source the object tree asks for folder texts.
class CSelectObjectTreeCtrlDataCallback {
public:
    virtual ~CSelectObjectTreeCtrlDataCallback() = default;
    virtual std::string GetTreeText(unsigned textId) = 0;
};

class CZephraDoc : public CSelectObjectTreeCtrlDataCallback, public CUnitServerCallback {
public:
    enum EMode : int { MODE_OVERVIEW = 0, MODE_COMPARE = 1 };
    enum ETab : int { TAB_FILE = 0, TAB_OVERVIEW = 1, TAB_COMPARE = 2 };
    // The numbered commands the document answers (OnCommand).
    enum ECommand : int {
        ID_PAGE_GENERAL = 32773,
        ID_PAGE_JET_BLAST = 32774,
        ID_PAGE_DOORS = 32775,
        ID_PAGE_SERVICE_POINTS = 32776,
        ID_PAGE_SERVICE_ARRANGEMENT = 32791,
        ID_ZOOM_WIDTH = 32792,
        ID_ZOOM_HEIGHT = 32793,
        ID_COMPARE_FIRST = 32785,  // the compare range: one handler, the numbers not named do nothing
        ID_COMPARE_FILLED = 32785,
        ID_COMPARE_ALIGN_MAIN_GEAR = 32787,
        ID_COMPARE_ALIGN_NOSE = 32789,
        ID_COMPARE_ALIGN_NOSE_GEAR = 32790,
        ID_COMPARE_LAST = 32790,
        ID_FILE_PRINT_SETUP = 57606,
        ID_FILE_PRINT = 57607,
        ID_HELP = 57670,  // F1
    };
    static constexpr std::size_t kMaxCompared = 5;

    // Reads the display settings from the application key of the user hive (created when missing)
    // and becomes the unit service's callback. The hive must outlive the document.
    explicit CZephraDoc(settings::Hive& userHive);
    // Unregisters the unit callback when it is still this one. The settings are not written here:
    // they are stored when they change (StoreSettings).
    ~CZephraDoc() override;
    CZephraDoc(const CZephraDoc&) = delete;
    CZephraDoc& operator=(const CZephraDoc&) = delete;

    // --- Observers -------------------------------------------------------------------------------
    void AddObserver(CZephraDocObserver* observer);
    void RemoveObserver(CZephraDocObserver* observer);
    void UpdateAllViews(int hint);

    // --- Selection -------------------------------------------------------------------------------
    // The one entry that changes the selection. False when the id yields no library object (also
    // ids of 1,000,000 and above, and 0): nothing is counted, and an id the library does not list
    // changes nothing. For an object the library lists but cannot load, GetSelectionFailure says
    // why, so the caller can tell the user; in Overview it also empties the selection (hint 0), so
    // the pane shows that the object cannot be shown rather than the one picked before; in Compare
    // the compared airplanes stay.
    bool SelectObject(unsigned objectId, bool add);
    // The last pick that did not load, until an object is selected or the mode changes.
    const std::optional<SSelectionFailure>& GetSelectionFailure() const { return m_selectionFailure; }
    bool IsSelected(unsigned objectId) const;
    bool HasSelection() const { return !m_airplanes.empty() || m_helicopter != nullptr; }
    std::size_t GetSelectionCount() const { return m_airplanes.size() + (m_helicopter ? 1 : 0); }
    // Designation texts of the helicopter, or else of the first airplane; empty without a selection.
    std::string GetFirstDesignation() const;
    std::string GetSecondDesignation() const;
    const std::vector<std::shared_ptr<CSODefDataBase>>& GetAirplanes() const { return m_airplanes; }
    const std::shared_ptr<CSODefDataHelicopter>& GetHelicopter() const { return m_helicopter; }
    // What is shown: the helicopter, or else the airplanes in selection order.
    std::vector<std::shared_ptr<CSODefDataBase>> GetSelectedObjects() const;

    // The tab transition: File shows the File tab; Overview keeps only the first airplane and goes
    // to the General page; Compare drops the helicopter.
    void SelectTab(int tab);
    int GetMode() const { return m_nMode; }
    bool IsFileTabShown() const { return m_bFileTab; }

    // --- Texts and units -------------------------------------------------------------------------
    std::string GetTreeText(unsigned textId) override;
    int GetCurrentUnit(int category) const override;
    double GetCustomUnitFactor(int unit) const override;
    std::string GetCustomUnitName(int unit) const override;

    // --- Colours and pages -----------------------------------------------------------------------
    // The index of the colour in the colour table, appended when new (first match wins).
    std::uint16_t ColorIndex(COLORREF color);
    bool IsPageBuilt(int pageId) const;

    // --- Page assembly (page_assembly.cpp) ---------------------------------------------------------
    // Builds every page of the selection into m_hVpeDoc (nothing without one).
    void BuildPages(const SPageMargins& margins);
    // Names the page and runs its builder; false with nothing selected, without a builder or when
    // the builder finds nothing to show. Page id 0 is the current page.
    bool BuildPage(int pageId, CBlockDescriptor& page, CVpeTable& table, std::string& pageName);
    void StartPage(const SPageMargins& margins);
    // Lays the page's parts out for the paper: on its sheet, or continued on further sheets.
    void LayoutPageBody(CBlockDescriptor& drawing, CVpeTable& table, const std::vector<std::string>& notes);
    // A builder that has measured its finished page drawing (GetExtents) hands the box on, so the
    // painter need not measure it again; it holds while the drawing keeps that many entities.
    void KeepDrawingBox(const CBlockDescriptor& drawing, const CQM2DPoint& minimum,
                        const CQM2DPoint& maximum);
    void WriteFooter();
    void CollectPageNotes(int pageId, std::vector<std::string>& notes) const;
    // Makes the page current and shows its first sheet; false when no page of the id is built.
    bool GoToPage(int pageId);
    // The built page a print-engine page (sheet) belongs to; null when none.
    const SBuiltPage* BuiltPageOfSheet(int sheet) const;
    static std::string GetPageName(int pageId);
    // Builders by page id; the general and helicopter pages are there from the start.
    void SetPageBuilder(int pageId, PageBuilder builder);
    void SetHelicopterViewDrawer(HelicopterViewDrawer drawer) { m_helicopterDrawer = std::move(drawer); }
    void SetFooterSource(SPageFooterSource source) { m_footerSource = std::move(source); }
    SPageAssemblyHooks& Hooks() { return m_hooks; }
    // Library property text for a key ("" when missing). Read once per rebuild: the library does not
    // change while its pages are built.
    std::string GetLibraryProperty(const std::string& key);

    // Page styles written into a calculation's modifiable attribute object before drawing.
    void ApplyAirplaneStyles(CSODefCalcAirplane& calc);
    void ApplyHelicopterStyles(CSODefCalcHelicopter& calc);

    // --- Dimension lines (dimension_lines.cpp) ----------------------------------------------------
    void DrawDimension(const CQM2DPoint& a, const CQM2DPoint& b, const std::string& text,
                       CBlockDescriptor& block, double position, double textHeight, double arrowLength);
    void DrawDimensionXY(const std::string& text, CBlockDescriptor& block, double x1, double y1, double x2,
                         double y2, double position, double textHeight, double arrowLength);

    // --- Page builders ----------------------------------------------------------------------------
    bool BuildGeneralPage(CBlockDescriptor& page, CVpeTable& table);
    bool BuildAirplaneDataTable(CVpeTable& table, bool compare);
    bool BuildHelicopterPage(CBlockDescriptor& page, CVpeTable& table);
    bool BuildHelicopterTable(CVpeTable& table);
    bool BuildJetBlastPage(CBlockDescriptor& page, CVpeTable& table);
    bool BuildDoorsPage(CBlockDescriptor& page, CVpeTable& table);
    bool BuildServicePointsPage(CBlockDescriptor& page, CVpeTable& table);
    bool BuildServiceArrangementPage(CBlockDescriptor& page, CVpeTable& table);
    bool BuildComparePage(CBlockDescriptor& page, CVpeTable& table);

    // --- Commands (doc_commands.cpp) -----------------------------------------------------------------
    // Runs a numbered command of the document; false when it has no command of that number. A
    // disabled command is answered and does nothing.
    bool OnCommand(int id);
    // The state of a numbered command now; nothing when the document has no command of that number.
    std::optional<SCommandState> GetCommandState(int id) const;
    // The page command of a page id; 0 for a page without one (compare, helicopter).
    static int PageCommandOf(int pageId);
    // The effects the top bar's controls and the commands share; each sends its hint (2 zoom, 5 compare
    // style) also when the value stays.
    void SetZoomMode(int mode);  // 0 width, 1 height
    void SetCompareFilled(bool filled);
    void SetCompareAlign(int align);  // 0 nose, 1 nose gear, 2 main gear centre
    // F1: the help topic of the situation, when the request to open help is taken (TakeHelpRequest,
    // services/help.h: at most once a second, and not in the program's first second); a request with no
    // topic counts too.
    void OnHelp();
    // The topic F1 opens now; nothing when nothing is selected outside the File tab and Compare.
    std::optional<int> GetHelpTopic() const;
    // Tests replace what opens the help (ShowHelpTopic).
    void SetHelpShower(std::function<void(int topic)> show) { m_helpShower = std::move(show); }

    // --- Printing, printer setup and PDF (doc_output.cpp) ------------------------------------------
    // The dialogs, printer and messages the output uses.
    void SetOutput(SDocumentOutput output);
    // Prints every page through the print dialog. The printer asks the print system off the
    // user-interface thread, so the print goes on after this returns: a print that fails, or cannot
    // start (no print service, no printer set up), is told with its cause when that is known, and a
    // job the print system holds is offered to be cancelled. The output's printer and messages
    // outlive what the print tells later.
    void OnFilePrint();
    // The printer setup dialog, shown once the print system has answered; a confirmed setup is stored
    // and the pages are rebuilt on it. A setup that cannot be made is told with its cause, as a print
    // is.
    void OnFilePrintSetup();
    // Stores the pages' printer setup as the user's; true when it was written.
    bool SavePrinterSetup();
    // Gives the stored setup to the pages; false when none is stored or it is not valid.
    bool LoadPrinterSetup();
    // Asks for a file name ("Aircraft comparison.pdf" proposed in Compare, else the object's name made
    // safe), writes the pages as PDF and opens the file; true when written.
    bool CreatePdf();

    SDocSettings& Settings() { return m_settings; }
    const SDocSettings& Settings() const { return m_settings; }
    // Stores the twelve display settings under the user's application key in one write, so that an
    // answer the user gave (Settings -> OK, the compare fill) outlasts a crash or a kill. A failed
    // write is told through the hive's write-failure handler.
    void StoreSettings();

    // Fields other parts of the program read and change directly.
    int m_nZoomMode = 1;          // 0 zoom to width, 1 to height, 2 percent
    unsigned m_nZoomPercent = 0;  // the percent of mode 2
    int m_nCurrentPage = PAGE_GENERAL;
    std::vector<int> m_pageOrder{PAGE_GENERAL, PAGE_DOORS, PAGE_SERVICE_POINTS, PAGE_SERVICE_ARRANGEMENT,
                                 PAGE_JET_BLAST};
    int m_nCompareAlign = 1;        // 0 nose, 1 nose gear, 2 main gear centre
    bool m_bMouseOverTree = false;  // chooses the help topic
    unsigned m_nSearchPickId = 0;   // object picked in the search box
    std::vector<SBuiltPage> m_builtPages;
    COLORREF m_crAnnotation = 0x000000;
    COLORREF m_crServiceArrLight = 0xE6E6E6;
    COLORREF m_crServiceArrDark = 0x000000;
    COLORREF m_crDoorsDark = 0x000000;
    COLORREF m_crDoorsLight = 0xE6E6E6;
    COLORREF m_crServicePointsDark = 0x000000;
    COLORREF m_crServicePointsLight = 0xE6E6E6;
    COLORREF m_crJetBlast = 0x000000;
    // The print-engine document the pages are built into; the view owns it and sets it.
    printengine::PrintDocument* m_hVpeDoc = nullptr;

private:
    // The title and rule of a sheet of the last built page, with the margins of StartPage.
    void WritePageFrame();
    // Numbers the drawn service vehicles on the service arrangement page drawn without them (not yet
    // turned) with discs `growth` times their own size, and turns the page by a half turn.
    void MarkServiceVehicles(CBlockDescriptor& page, const CSODefServiceArr& arrangement,
                             const std::vector<int>& types, const std::vector<CVehHandle>& drawn,
                             const std::vector<std::uint32_t>& standOn, double growth);
    // Where the footer's rule lies on a sheet; the page body ends above it.
    std::int32_t FooterRule() const;
    friend struct SZephraDocPeer;  // the tests' view (document/testing/peers.h)
    bool SelectInCompare(unsigned objectId, bool add);
    bool SelectInOverview(unsigned objectId);
    // Loads the object of a library id; empty with m_selectionFailure set when it does not load.
    std::shared_ptr<CSODefDataBase> LoadSelected(unsigned objectId);
    // Counts the object as used when its header is found; false when it is not.
    bool CountUse(unsigned objectId) const;

    settings::Key m_settingsKey;  // the user's application key
    SDocSettings m_settings;
    int m_nMode = MODE_OVERVIEW;
    bool m_bFileTab = false;
    std::vector<std::shared_ptr<CSODefDataBase>> m_airplanes;
    std::shared_ptr<CSODefDataHelicopter> m_helicopter;
    std::optional<SSelectionFailure> m_selectionFailure;
    std::vector<COLORREF> m_colorTable;
    std::vector<CZephraDocObserver*> m_observers;
    std::map<int, PageBuilder> m_pageBuilders;
    // Set by the builder of a page whose numbered discs can be drawn larger (the service
    // arrangement's): draws the page's drawing again with the discs `growth` times their own size, so
    // that the numbers print legibly at the scale the sheet gives the drawing. Empty for other pages.
    std::function<void(double growth, CBlockDescriptor& drawing)> m_redrawMarks;
    std::map<std::string, std::string> m_libraryProperties;  // read during the current rebuild
    // Text layouts kept from one rebuild to the next: each rebuild writes into a fresh print-engine
    // document, and the pages repeat their texts. Bounded by the cache itself.
    std::shared_ptr<printengine::TextLayoutCache> m_layoutCache;
    // The box of the page drawing being built, when its builder kept it (KeepDrawingBox).
    struct SDrawingBox {
        CQM2DPoint minimum;
        CQM2DPoint maximum;
        std::size_t entities = 0;
    };
    std::optional<SDrawingBox> m_drawingBox;
    // The storage of the last painted page drawing, emptied, for the next page to build into: a
    // page drawing holds hundreds of entities, and fresh storage for each page costs more than
    // filling it.
    CBlockDescriptor m_spareDrawing;
    HelicopterViewDrawer m_helicopterDrawer;
    SPageFooterSource m_footerSource;
    SPageMargins m_pageMargins;  // of the pages being built
    SPageAssemblyHooks m_hooks;
    SDocumentOutput m_output;
    std::function<void(int)> m_helpShower;  // ShowHelpTopic when empty
};
