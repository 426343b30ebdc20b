/*
 * The print and print-setup dialogs, built on a shared base that shows a printer list and a status
 * line under it. Whenever a printer is chosen, the base asks about it through the OfferAsker
 * callback. The answer comes back to TakeOffer, which keeps it as the offer and hands it to the
 * dialog's ShowOffer; ShowOffer also runs with null while a question is out. The Print dialog adds
 * a page range, copies, collate and two-sided printing. The setup dialog adds the paper list,
 * fields for a size of one's own with their unit, and the orientation. OK is enabled only while an
 * offer is held and the dialog's Confirmable agrees. OwnPrintDialogs runs either dialog modally
 * and returns its Choice only when it is accepted with an offer.
 */
#include "platform/printengine/qt/print_dialogs.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>
#include <utility>

namespace printengine {

namespace {

// The entry of the paper list that stands for a size of the user's own.
constexpr int kOwnSize = -1;
// The dialogs' least width in average characters: the line under the printer and the sizes of one's
// own the setup takes stay on one line each.
constexpr int kDialogCharacters = 88;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// "Roll 36 in  (914.4 x 1219.2 mm)"
QString PaperEntryText(const std::string& name, PaperSize size) {
    // Sizes are in tenths of a millimetre, so a width of 9144 shows through MillimetreText as
    // "914.4".
    return Text(name + "  (" + MillimetreText(size.width) + " x " + MillimetreText(size.height) + " mm)");
}

// Whether two sizes are one paper: within a millimetre, either way round.
bool SamePaper(PaperSize a, PaperSize b) {
    // Both sizes are turned portrait first, so 2970 x 2100 matches 2100 x 2970. The tolerance of
    // 10 tenths lets 2159 match 2160.
    a = PortraitSize(a);
    b = PortraitSize(b);
    return std::abs(a.width - b.width) <= 10 && std::abs(a.height - b.height) <= 10;
}

// Paper entries hold their key as a string and only the own-size entry holds an int. A key such as
// "-1" is therefore never taken for it.
bool IsOwnSize(const QVariant& entry) {
    return entry.typeId() == QMetaType::Int && entry.toInt() == kOwnSize;
}

const char* UnitName(LengthUnit unit) {
    return unit == LengthUnit::kInch ? "in" : "mm";
}

// A side as typed, in the C locale; none for what is no number.
std::optional<double> NumberOf(const QString& typed) {
    // from_chars reads only the C locale's form. "12,5" stops at the comma and "12.5mm" leaves
    // text unread, so both fail. An infinity that parses is refused by isfinite, and an empty
    // field is refused outright.
    const std::string text = typed.trimmed().toStdString();
    double value = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || read.ec != std::errc() || read.ptr != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// A length of 0.1 mm as a side's field shows it in the unit.
QString SideText(std::int32_t tenths, LengthUnit unit) {
    return Text(LengthText(tenths, unit));
}

// A side as typed in one unit, in the other; as typed where it is no number or beyond any paper.
QString ConvertedSide(const QString& typed, LengthUnit from, LengthUnit to) {
    const std::optional<double> value = NumberOf(typed);
    // A magnitude beyond 1e6 stays as typed, so the conversion to tenths cannot leave the int32
    // range (1e6 in is 2.54e8 tenths). For example, "8.5" in inches becomes 8.5 * 254 = 2159
    // tenths, which SideText then shows in millimetres.
    if (!value || from == to || std::abs(*value) > 1e6) {
        return typed;
    }
    return SideText(
        static_cast<std::int32_t>(std::lround(*value * (from == LengthUnit::kInch ? 254.0 : 10.0))), to);
}

const char* SidesText(ESides sides) {
    // One-sided, and any value not listed, reads "Off".
    switch (sides) {
        case ESides::kLongEdge:
            return "Long edge";
        case ESides::kShortEdge:
            return "Short edge";
        case ESides::kOneSided:
            break;
    }
    return "Off";
}

}  // namespace

// --- PrinterDialog ------------------------------------------------------------------------------

namespace {

// The printer list: its closed box shows a name too long for it cut in the middle ("Plotter_on_the_
// ...er_Number_39"), the popup list and the tooltip show it whole.
class CPrinterList : public QComboBox {
public:
    explicit CPrinterList(QWidget* parent) : QComboBox(parent) {
        // The popup rows are never elided, while the closed box keeps to about 24 characters
        // instead of growing to the longest name. The tooltip follows the current entry so the
        // whole name can always be read.
        view()->setTextElideMode(Qt::ElideNone);
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(24);
        connect(this, &QComboBox::currentIndexChanged, this, [this] { setToolTip(currentText()); });
    }
    // The current entry as the closed box shows it.
    QString Shown() const {
        // The text is cut in the middle to the width the style gives the box's edit field. This is
        // the same text paintEvent draws, and ShownPrinter returns it.
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, field.width());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The frame and arrow are drawn first, then the label again with the middle-elided text in
        // place of the whole name.
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        option.currentText = Shown();
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
    void showPopup() override {
        // The popup as wide as its longest name, so that the list shows every name whole.
        view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth() +
                                style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        QComboBox::showPopup();
    }
};

}  // namespace

PrinterDialog::PrinterDialog(const SDialogStart& start, OfferAsker ask, QWidget* parent)
    : QDialog(parent), m_ask(std::move(ask)), m_noPrinter(start.noPrinter) {
    auto* layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->addLayout(m_form);
    m_printers = new CPrinterList(this);
    m_printers->setObjectName(QStringLiteral("printers"));
    for (const std::string& printer : start.printers) {
        // Each entry shows "(default)" after the default queue, but its data is the bare queue
        // name, which is what Printer returns.
        m_printers->addItem(printer == start.defaultPrinter ? Text(printer + " (default)") : Text(printer),
                            Text(printer));
    }
    if (start.printers.empty()) {
        // With no printers, the single disabled "None" entry holds an empty name, so Printer() is
        // empty.
        m_printers->addItem(QStringLiteral("None"), QString());
        m_printers->setEnabled(false);
    }
    // A chosen printer that is not in the list gives -1 from findData, so the first entry is shown
    // instead.
    m_printers->setCurrentIndex(std::max(0, m_printers->findData(Text(start.chosen))));
    m_printers->setToolTip(m_printers->currentText());
    m_form->addRow(QStringLiteral("Printe&r:"), m_printers);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    m_askAgain = new QPushButton(QStringLiteral("As&k again"), this);
    m_askAgain->setObjectName(QStringLiteral("askAgain"));
    m_askAgain->setAutoDefault(false);
    m_askAgain->hide();
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_askAgain, 0, Qt::AlignTop);
    m_form->addRow(QString(), statusRow);
    // This is connected after the first entry is set, so building the list sends no question. Each
    // derived constructor calls AskAboutChosen itself once its own rows exist.
    connect(m_printers, &QComboBox::currentIndexChanged, this, [this] { AskAboutChosen(); });
    connect(m_askAgain, &QPushButton::clicked, this, [this] { AskAboutChosen(); });
    setMinimumWidth(kDialogCharacters * fontMetrics().averageCharWidth());
}

std::string PrinterDialog::Printer() const {
    return m_printers->currentData().toString().toStdString();
}

QString PrinterDialog::Status() const {
    return m_status->text();
}

QString PrinterDialog::ShownPrinter() const {
    // m_printers is made as a CPrinterList in the constructor, so the cast matches the object.
    return static_cast<const CPrinterList*>(m_printers)->Shown();
}

// Each derived constructor must call this after its own rows. Until then m_buttons is null, and
// UpdateConfirm returns early on that.
void PrinterDialog::EndRows() {
    // Made after the rows: Tab goes the way the widgets were made.
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // The stretch keeps the buttons at the bottom when FitContent makes the window taller.
    layout->addStretch(1);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QPushButton* PrinterDialog::ConfirmButton() const {
    return m_buttons->button(QDialogButtonBox::Ok);
}

void PrinterDialog::UpdateConfirm() {
    if (m_buttons == nullptr) {
        return;  // the rows are still being made
    }
    ConfirmButton()->setEnabled(m_offer.has_value() && Confirmable());
}

void PrinterDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitContent();
}

void PrinterDialog::FitContent() {
    // A top-level window does not grow by itself for lines that wrap at its width.
    auto* rows = layout();
    if (rows == nullptr || !isVisible()) {
        return;
    }
    // activate() brings the layout's sizes up to date with the label texts just set. Wrapped
    // labels need the height for the current width, and the window only ever grows, never shrinks.
    rows->activate();
    const int needed =
        rows->hasHeightForWidth() ? rows->totalHeightForWidth(width()) : rows->totalMinimumSize().height();
    if (needed > height()) {
        resize(width(), needed);
    }
}

void PrinterDialog::AskAboutChosen() {
    // m_asked records which printer the answer must be about. Resetting the offer disables OK
    // until an answer is taken.
    m_asked = Printer();
    m_offer.reset();
    // The focus leaves "Ask again" for the list before the button hides.
    if (m_askAgain->hasFocus()) {
        m_printers->setFocus();
    }
    m_askAgain->hide();
    // With the no-printer message set, no question is sent. An empty offer is taken at once, so
    // ShowOffer lists the common papers.
    if (!m_noPrinter.empty()) {
        m_offer.emplace();  // names no papers: takes any, the common ones listed
        m_status->setText(Text(m_noPrinter + "\nThe pages and PDFs can be set up on the usual papers; a "
                                             "printer is asked when the pages are printed."));
        ShowOffer(&*m_offer);
        UpdateConfirm();
        FitContent();
        return;
    }
    m_status->setText(Text("Asking the print system about the printer \"" + m_asked + "\"..."));
    ShowOffer(nullptr);
    UpdateConfirm();
    FitContent();
    // Without an asker, the status stays at "Asking…" and OK stays disabled.
    if (!m_ask) {
        return;
    }
    // The answer may come after the dialog has gone, or after another printer was chosen.
    QPointer<PrinterDialog> self(this);
    // The QPointer turns null once the dialog is destroyed, so a late answer does nothing. The
    // captured name drops an answer about an earlier printer: choose A, then B, and A's answer no
    // longer matches m_asked.
    m_ask(m_asked, [self, asked = m_asked](const SPrinterOffer& offer) {
        if (self && self->m_asked == asked) {
            self->TakeOffer(offer);
        }
    });
}

void PrinterDialog::TakeOffer(const SPrinterOffer& offer) {
    // On a failure the offer stays reset, so OK stays disabled, and "Ask again" repeats the same
    // question.
    if (offer.service != EPrintService::kAnswered || !offer.exists) {
        m_status->setText(
            Text(offer.service != EPrintService::kAnswered
                     ? ServiceFailureText(offer.service)
                     : "The printer \"" + offer.queue + "\" is no longer set up on this computer."));
        m_askAgain->show();
        FitContent();
        return;
    }
    m_offer = offer;
    // The status reads the model, or "Ready" without one, followed by ", " and the location when
    // one is given.
    std::string about = offer.model.empty() ? "Ready" : offer.model;
    if (!offer.location.empty()) {
        about += ", " + offer.location;
    }
    m_status->setText(Text(about));
    ShowOffer(&*m_offer);
    UpdateConfirm();
    FitContent();
}

// --- PrintDialog ----------------------------------------------------------------------------------

PrintDialog::PrintDialog(const SDialogStart& start, int pageCount, OfferAsker ask, QWidget* parent)
    : PrinterDialog(start, std::move(ask), parent), m_pageCount(std::max(1, pageCount)) {
    setWindowTitle(QStringLiteral("Print"));
    QFormLayout* form = Form();

    // m_pageCount is at least 1, so the spin ranges 1..n stay valid even for a document with no
    // pages.
    m_allPages = new QRadioButton(QStringLiteral("&All %1 pages").arg(m_pageCount), this);
    m_allPages->setChecked(true);
    m_somePages = new QRadioButton(QStringLiteral("Pa&ges"), this);
    m_somePages->setObjectName(QStringLiteral("somePages"));
    m_from = new QSpinBox(this);
    m_to = new QSpinBox(this);
    for (QSpinBox* page : {m_from, m_to}) {
        page->setRange(1, m_pageCount);
        page->setEnabled(false);
    }
    m_from->setObjectName(QStringLiteral("fromPage"));
    m_to->setObjectName(QStringLiteral("toPage"));
    m_to->setValue(m_pageCount);
    auto* range = new QHBoxLayout;
    range->addWidget(m_somePages);
    range->addWidget(m_from);
    range->addWidget(new QLabel(QStringLiteral("to"), this));
    range->addWidget(m_to);
    range->addStretch(1);
    auto* pages = new QVBoxLayout;
    pages->addWidget(m_allPages);
    pages->addLayout(range);
    form->addRow(QStringLiteral("Pages:"), pages);
    connect(m_somePages, &QRadioButton::toggled, this, [this](bool some) {
        m_from->setEnabled(some);
        m_to->setEnabled(some);
    });
    // The two boxes keep from <= to by pulling each other along. Raising from to 5 while to is 3
    // sets to 5, and lowering to to 2 while from is 4 sets from 2. Setting a box to the value it
    // already holds emits nothing, so this does not loop.
    connect(m_from, &QSpinBox::valueChanged, this,
            [this](int from) { m_to->setValue(std::max(from, m_to->value())); });
    connect(m_to, &QSpinBox::valueChanged, this,
            [this](int to) { m_from->setValue(std::min(to, m_from->value())); });

    m_copies = new QSpinBox(this);
    m_copies->setObjectName(QStringLiteral("copies"));
    // The range is only 1 to 1 until an offer gives maxCopies.
    m_copies->setRange(1, 1);
    m_collate = new QCheckBox(QStringLiteral("Co&llate"), this);
    m_collate->setChecked(true);
    m_collate->setEnabled(false);
    auto* copies = new QHBoxLayout;
    copies->addWidget(m_copies);
    copies->addWidget(m_collate);
    copies->addStretch(1);
    form->addRow(QStringLiteral("Cop&ies:"), copies);
    // Without a buddy, the row label's mnemonic would have no widget to focus, because the row's
    // field is a layout.
    qobject_cast<QLabel*>(form->labelForField(copies))->setBuddy(m_copies);
    // Set by the user: ShowOffer sets them with their signals blocked.
    connect(m_copies, &QSpinBox::valueChanged, this, [this](int count) {
        m_copiesChanged = true;
        m_collate->setEnabled(count > 1);
    });

    m_sides = new QComboBox(this);
    m_sides->setObjectName(QStringLiteral("sides"));
    form->addRow(QStringLiteral("&Two-sided:"), m_sides);
    // ShowOffer blocks this box's signals while it fills it, so only the user's own choices set
    // the flag.
    connect(m_sides, &QComboBox::currentIndexChanged, this, [this] { m_sidesChanged = true; });

    EndRows();
    ConfirmButton()->setText(QStringLiteral("&Print"));
    AskAboutChosen();
}

void PrintDialog::ShowOffer(const SPrinterOffer* offer) {
    const QSignalBlocker quietCopies(m_copies);
    const QSignalBlocker quietSides(m_sides);
    // A user's count above the new printer's maximum is clamped by setRange. A count the user set
    // is kept across printers, while an untouched one takes each queue's default.
    m_copies->setRange(1, offer != nullptr ? std::max(1, offer->maxCopies) : 1);
    if (offer != nullptr && !m_copiesChanged) {
        m_copies->setValue(offer->defaultCopies);
    }
    m_copies->setEnabled(offer != nullptr);
    m_collate->setEnabled(offer != nullptr && m_copies->value() > 1);
    // The shown choice is read before clear() empties the list.
    const ESides before = ShownSides();
    m_sides->clear();
    if (offer == nullptr) {
        m_sides->setEnabled(false);
        return;
    }
    for (const ESides sides : offer->sides) {
        m_sides->addItem(QString::fromLatin1(SidesText(sides)), static_cast<int>(sides));
    }
    // The queue's default, unless the user chose sides this printer prints too.
    int shown = m_sidesChanged ? m_sides->findData(static_cast<int>(before)) : -1;
    if (shown < 0) {
        shown = m_sides->findData(static_cast<int>(offer->defaultSides));
    }
    // When the default is not listed either, the first entry is shown. The box is enabled only
    // when there is more than one choice.
    m_sides->setCurrentIndex(std::max(0, shown));
    m_sides->setEnabled(m_sides->count() > 1);
}

ESides PrintDialog::ShownSides() const {
    // An empty list, with no offer or an offer without sides, reads as one-sided.
    return m_sides->count() > 0 ? static_cast<ESides>(m_sides->currentData().toInt()) : ESides::kOneSided;
}

SPrintChoice PrintDialog::Choice() const {
    SPrintChoice choice;
    choice.printer = Printer();
    choice.copies = m_copies->value();
    choice.collate = m_collate->isChecked();
    choice.sides = ShownSides();
    // The pages are a 1-based inclusive pair. "All" gives 1 to the page count.
    choice.pages = m_somePages->isChecked() ? std::pair<int, int>{m_from->value(), m_to->value()}
                                            : std::pair<int, int>{1, m_pageCount};
    if (const SPrinterOffer* offer = Offer()) {
        // Without an offer, queueCopies and queueSides keep SPrintChoice's own values.
        choice.queueCopies = offer->defaultCopies;
        choice.queueSides = offer->defaultSides;
    }
    return choice;
}

// --- PrinterSetupDialog ---------------------------------------------------------------------------

PrinterSetupDialog::PrinterSetupDialog(const SDialogStart& start, const PageSetup& current, bool paperChosen,
                                       OfferAsker ask, QWidget* parent)
    : PrinterDialog(start, std::move(ask), parent), m_current(current), m_paperChosen(paperChosen) {
    setWindowTitle(QStringLiteral("Print Setup"));
    QFormLayout* form = Form();

    m_papers = new QComboBox(this);
    m_papers->setObjectName(QStringLiteral("papers"));
    form->addRow(QStringLiteral("P&aper:"), m_papers);
    m_paperNote = new QLabel(this);
    m_paperNote->setObjectName(QStringLiteral("paperNote"));
    m_paperNote->setWordWrap(true);
    m_paperNote->hide();
    form->addRow(QString(), m_paperNote);

    // The sides and unit sit in one widget so the whole row is enabled or greyed together.
    m_customRow = new QWidget(this);
    auto* custom = new QHBoxLayout(m_customRow);
    custom->setContentsMargins(0, 0, 0, 0);
    m_width = new QLineEdit(m_customRow);
    m_height = new QLineEdit(m_customRow);
    m_width->setObjectName(QStringLiteral("customWidth"));
    m_height->setObjectName(QStringLiteral("customHeight"));
    for (QLineEdit* side : {m_width, m_height}) {
        // About ten average characters plus room for the frame.
        side->setMaximumWidth(10 * fontMetrics().averageCharWidth() + 2 * fontMetrics().height());
    }
    m_unit = new QComboBox(m_customRow);
    m_unit->setObjectName(QStringLiteral("customUnit"));
    m_unit->addItem(QStringLiteral("mm"), static_cast<int>(LengthUnit::kMillimetre));
    m_unit->addItem(QStringLiteral("in"), static_cast<int>(LengthUnit::kInch));
    custom->addWidget(m_width);
    custom->addWidget(new QLabel(QStringLiteral("x"), m_customRow));
    custom->addWidget(m_height);
    custom->addWidget(m_unit);
    custom->addStretch(1);
    form->addRow(QStringLiteral("&Size:"), m_customRow);
    qobject_cast<QLabel*>(form->labelForField(m_customRow))->setBuddy(m_width);
    m_range = new QLabel(this);
    m_range->setObjectName(QStringLiteral("customRange"));
    m_range->setWordWrap(true);
    form->addRow(QString(), m_range);
    m_sizeProblem = new QLabel(this);
    m_sizeProblem->setObjectName(QStringLiteral("customProblem"));
    m_sizeProblem->setWordWrap(true);
    m_sizeProblem->hide();
    form->addRow(QString(), m_sizeProblem);

    // The size of one's own as the setup gives it, else the setup's paper's size: what the fields hold
    // once "A size of your own" is chosen.
    if (const std::optional<CustomPaper> given = CustomPaperOf(current.paper)) {
        // A setup that already has a size of one's own starts the fields in that size's unit.
        // Otherwise they start in millimetres with the paper turned portrait.
        const PaperSize size = SizeOf(*given);
        m_unit->setCurrentIndex(m_unit->findData(static_cast<int>(given->unit)));
        m_ownWidth = SideText(size.width, given->unit);
        m_ownHeight = SideText(size.height, given->unit);
    } else {
        const PaperSize size = PortraitSize(current.paperSize);
        m_ownWidth = SideText(size.width, LengthUnit::kMillimetre);
        m_ownHeight = SideText(size.height, LengthUnit::kMillimetre);
    }
    // Typed by the user: kept as typed and checked at once (ShowCustomFields fills them quietly).
    connect(m_width, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_ownWidth = text;
        CheckOwnSize();
    });
    connect(m_height, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_ownHeight = text;
        CheckOwnSize();
    });
    // A new unit takes the size of one's own along, where its sides are numbers.
    m_unit->setProperty("shown", m_unit->currentData());
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this] {
        const auto before = static_cast<LengthUnit>(m_unit->property("shown").toInt());
        m_unit->setProperty("shown", m_unit->currentData());
        m_ownWidth = ConvertedSide(m_ownWidth, before, Unit());
        m_ownHeight = ConvertedSide(m_ownHeight, before, Unit());
        ShowRange();
        ShowCustomFields();
    });
    // Each change of paper refills the fields and rechecks the size.
    connect(m_papers, &QComboBox::currentIndexChanged, this, [this] { ShowCustomFields(); });

    m_portrait = new QRadioButton(QStringLiteral("&Portrait"), this);
    m_landscape = new QRadioButton(QStringLiteral("&Landscape"), this);
    m_portrait->setObjectName(QStringLiteral("portrait"));
    m_landscape->setObjectName(QStringLiteral("landscape"));
    (current.orientation == Orientation::kLandscape ? m_landscape : m_portrait)->setChecked(true);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(m_portrait);
    orientation->addWidget(m_landscape);
    orientation->addStretch(1);
    form->addRow(QStringLiteral("Orientation:"), orientation);
    EndRows();
    AskAboutChosen();
}

LengthUnit PrinterSetupDialog::Unit() const {
    return static_cast<LengthUnit>(m_unit->currentData().toInt());
}

// The list is disabled while no offer is held, so nothing counts as a size of one's own while a
// question is out.
bool PrinterSetupDialog::OwnSizeChosen() const {
    return m_papers->isEnabled() && IsOwnSize(m_papers->currentData());
}

void PrinterSetupDialog::ShowOffer(const SPrinterOffer* offer) {
    // The entries come whole (with their sizes) before the fields show the one chosen.
    const QSignalBlocker quiet(m_papers);
    m_papers->clear();
    m_papers->setEnabled(offer != nullptr);
    m_paperNote->clear();
    m_paperNote->hide();
    if (offer == nullptr) {
        ShowRange();
        ShowCustomFields();
        return;
    }
    // A queue that takes any paper: the common ones, and the setup's own where it is none of them.
    std::vector<SOfferedPaper> papers = offer->papers;
    const bool ownStored = CustomPaperOf(m_current.paper).has_value();
    if (TakesAnyPaper(*offer)) {
        for (const std::string& name : CommonPaperNames()) {
            papers.push_back(SOfferedPaper{name, name, *PaperSizeOf(name)});
        }
        // A named paper of the setup that is not a common one is added with its stored size, so it
        // can still be chosen.
        if (!ownStored && !PaperSizeOf(m_current.paper)) {
            papers.push_back(SOfferedPaper{m_current.paper, m_current.paper, m_current.paperSize});
        }
    }
    int stored = -1;
    int bySize = -1;
    int byDefault = -1;
    for (const SOfferedPaper& paper : papers) {
        m_papers->addItem(PaperEntryText(paper.name, paper.size), Text(paper.key));
        const int index = m_papers->count() - 1;
        // Each entry keeps its size in tenths under UserRole+1 and +2, so ShowCustomFields and
        // Choice read it without looking the paper up.
        m_papers->setItemData(index, paper.size.width, Qt::UserRole + 1);
        m_papers->setItemData(index, paper.size.height, Qt::UserRole + 2);
        // There are three candidates. stored is the setup's own key at the same size, bySize is
        // the first other entry of the same size, and byDefault is the queue's default paper.
        if (paper.key == m_current.paper && SamePaper(paper.size, m_current.paperSize)) {
            stored = index;
        } else if (bySize < 0 && SamePaper(paper.size, m_current.paperSize)) {
            bySize = index;
        }
        if (paper.key == offer->defaultPaper) {
            byDefault = index;
        }
    }
    const std::optional<SCustomRange> ownRange = OwnSizeRange(offer->custom);
    // The own-size entry appears only where a range exists and the printer takes custom sizes or
    // takes any paper.
    const bool ownSizes = (offer->custom || TakesAnyPaper(*offer)) && ownRange;
    if (ownSizes) {
        m_papers->addItem(QStringLiteral("A size of your own"), kOwnSize);
        if (ownStored) {
            stored = m_papers->count() - 1;
        }
    }
    ShowRange();
    // A paper the user chose for the setup is kept when the printer offers it. Otherwise the
    // queue's default is preferred.
    int chosen = m_paperChosen ? (stored >= 0 ? stored : bySize) : byDefault;
    if (chosen < 0 && m_paperChosen) {
        // The printer does not offer the setup's paper: said, and its size kept as one of one's own
        // where the printer takes that.
        const std::string printer = "The printer \"" + offer->queue + "\"";
        std::string note;
        if (ownSizes && TakesOwnSize(*ownRange, m_current.paperSize)) {
            chosen = m_papers->count() - 1;
            note = printer + " does not offer the paper " + PaperText(m_current) +
                   " of the pages: its size is given as a size of your own.";
        } else if (ownStored) {
            note = printer + " takes no paper of a size of your own, such as the paper " +
                   PaperText(m_current) + " of the pages: choose one of its papers.";
        } else {
            note = printer + " does not offer the paper " + PaperText(m_current) +
                   " of the pages: choose one of its papers.";
        }
        m_paperNote->setText(Text(note));
        m_paperNote->show();
    }
    // The first candidate that was found is shown, and entry 0 is used when none was.
    for (const int index : {chosen, stored, bySize, byDefault, 0}) {
        if (index >= 0) {
            m_papers->setCurrentIndex(index);
            break;
        }
    }
    ShowCustomFields();
}

void PrinterSetupDialog::ShowRange() {
    const SPrinterOffer* offer = Offer();
    if (offer == nullptr) {
        m_range->clear();
        return;
    }
    // The range text is given in the unit chosen. When it is empty, the message says whether the
    // printer takes custom sizes at all.
    if (const std::string range = OwnSizeRangeText(*offer, Unit()); !range.empty()) {
        m_range->setText(Text("Sizes " + range + "."));
    } else {
        m_range->setText(
            offer->custom ? QStringLiteral("The printer takes no paper of a size of your own that the pages "
                                           "can be laid out on.")
                          : QStringLiteral("The printer takes no paper of a size of your own."));
    }
}

void PrinterSetupDialog::ShowCustomFields() {
    const bool own = OwnSizeChosen();
    // The fields can be edited only while "A size of your own" is chosen.
    m_customRow->setEnabled(own);
    m_range->setEnabled(own);
    // Blocking the signals keeps these refills out of m_ownWidth and m_ownHeight, which hold only
    // what the user typed.
    const QSignalBlocker quietWidth(m_width);
    const QSignalBlocker quietHeight(m_height);
    // Greyed, the fields show the size of the paper chosen, in the unit chosen: never one given for
    // another paper. The size of one's own stays as it was typed.
    if (!own && m_papers->currentIndex() >= 0) {
        // The entry's stored tenths are turned portrait and shown in the chosen unit.
        const PaperSize size = PortraitSize(PaperSize{m_papers->currentData(Qt::UserRole + 1).toInt(),
                                                      m_papers->currentData(Qt::UserRole + 2).toInt()});
        m_width->setText(SideText(size.width, Unit()));
        m_height->setText(SideText(size.height, Unit()));
    } else {
        m_width->setText(m_ownWidth);
        m_height->setText(m_ownHeight);
    }
    // This also clears the problem line when another paper is chosen.
    CheckOwnSize();
}

std::optional<CustomPaper> PrinterSetupDialog::TypedOwnSize(std::string* problem) const {
    const LengthUnit unit = Unit();
    // Millimetres allow one decimal and inches two. So "210.55" mm and "8.125" in are each
    // refused, while a form with an exponent such as "2.1e2" skips this check.
    const int decimals = unit == LengthUnit::kInch ? 2 : 1;
    CustomPaper paper{0, 0, unit};
    // The width is checked before the height, and only the first side's problem is reported.
    for (const auto& [typed, side, value] :
         {std::tuple{m_ownWidth, "width", &paper.width}, std::tuple{m_ownHeight, "height", &paper.height}}) {
        const QString text = typed.trimmed();
        const std::optional<double> number = NumberOf(text);
        std::string why;
        if (text.isEmpty()) {
            why = std::string("The ") + side + " is missing.";
        } else if (!number) {
            why = std::string("The ") + side + " \"" + text.toStdString() + "\" is not a number.";
        } else if (const qsizetype point = text.indexOf('.'); point >= 0 &&
                                                              text.size() - point - 1 > decimals &&
                                                              !text.contains('e', Qt::CaseInsensitive)) {
            why = std::string("The ") + side + " " + text.toStdString() + " " + UnitName(unit) +
                  " has more than " + (decimals == 1 ? "one decimal." : "two decimals.");
        }
        if (!why.empty()) {
            if (problem != nullptr) {
                *problem = why;
            }
            return std::nullopt;
        }
        *value = *number;
    }
    return paper;
}

void PrinterSetupDialog::CheckOwnSize() {
    std::string problem;
    const SPrinterOffer* offer = Offer();
    if (OwnSizeChosen() && offer != nullptr) {
        if (const std::optional<CustomPaper> paper = TypedOwnSize(&problem)) {
            const std::optional<SCustomRange> range = OwnSizeRange(offer->custom);
            // A side that is zero, negative or beyond 1e6 is reported as outside the sizes before
            // it reaches SizeOf.
            const bool paperSized = std::abs(paper->width) <= 1e6 && std::abs(paper->height) <= 1e6 &&
                                    paper->width > 0 && paper->height > 0;
            // No range also counts as outside, so a printer that takes no sizes of one's own never
            // confirms one.
            if (!range || !paperSized || !TakesOwnSize(*range, SizeOf(*paper))) {
                problem = m_ownWidth.trimmed().toStdString() + " x " + m_ownHeight.trimmed().toStdString() +
                          " " + UnitName(paper->unit) + " is outside these sizes.";
            }
        }
    }
    m_sizeProblem->setText(Text(problem));
    m_sizeProblem->setVisible(!problem.empty());
    UpdateConfirm();
    FitContent();
}

bool PrinterSetupDialog::Confirmable() const {
    // The problem line is empty exactly when CheckOwnSize found nothing. Any listed paper is
    // confirmable.
    return !OwnSizeChosen() || m_sizeProblem->text().isEmpty();
}

SSetupChoice PrinterSetupDialog::Choice() const {
    SSetupChoice choice;
    if (const SPrinterOffer* offer = Offer()) {
        choice.offer = *offer;
    }
    PageSetup& setup = choice.setup;
    // The dialog's changes are laid over a copy of the current setup, so anything the dialog does
    // not show stays as it was.
    setup = m_current;
    // Without a printer to ask, the setup keeps its printer.
    if (std::string printer = Printer(); !printer.empty()) {
        setup.printer = std::move(printer);
    }
    setup.orientation = m_landscape->isChecked() ? Orientation::kLandscape : Orientation::kPortrait;
    const QVariant entry = m_papers->currentData();
    if (IsOwnSize(entry)) {
        // A size the setup does not take leaves the paper as it was (the dialog is not confirmed then).
        if (const std::optional<CustomPaper> paper = TypedOwnSize(); paper && Confirmable()) {
            setup.paper = CustomPaperName(*paper);
            setup.paperSize = PortraitSize(SizeOf(*paper));
        }
    } else if (m_papers->currentIndex() >= 0) {
        setup.paper = entry.toString().toStdString();
        // The size comes from the entry's stored tenths, turned portrait.
        setup.paperSize = PortraitSize(PaperSize{m_papers->currentData(Qt::UserRole + 1).toInt(),
                                                 m_papers->currentData(Qt::UserRole + 2).toInt()});
    }
    return choice;
}

// --- OwnPrintDialogs ------------------------------------------------------------------------------

std::optional<SPrintChoice> OwnPrintDialogs::AskPrint(const SDialogStart& start, int pageCount,
                                                      const OfferAsker& ask) {
    PrintDialog dialog(start, pageCount, ask, m_parent);
    // An accepted dialog without an offer gives no choice, the same as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.Offer() == nullptr) {
        return std::nullopt;
    }
    return dialog.Choice();
}

std::optional<SSetupChoice> OwnPrintDialogs::AskSetup(const SDialogStart& start, const PageSetup& current,
                                                      bool paperChosen, const OfferAsker& ask) {
    PrinterSetupDialog dialog(start, current, paperChosen, ask, m_parent);
    if (dialog.exec() != QDialog::Accepted || dialog.Offer() == nullptr) {
        return std::nullopt;
    }
    return dialog.Choice();
}

}  // namespace printengine
