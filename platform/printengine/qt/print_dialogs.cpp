#include "platform/printengine/qt/print_dialogs.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace printengine {

namespace {

// The entry of the paper list that stands for a size of the user's own.
constexpr int kOwnSize = -1;
// The dialogs' least width in average characters: the line under the printer and a printer's range
// of sizes stay on one line each.
constexpr int kDialogCharacters = 72;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// "Roll 36 in  (914.4 x 1219.2 mm)"
QString PaperEntryText(const std::string& name, PaperSize size) {
    return Text(name + "  (" + MillimetreText(size.width) + " x " + MillimetreText(size.height) + " mm)");
}

// Whether two sizes are one paper: within a millimetre, either way round.
bool SamePaper(PaperSize a, PaperSize b) {
    a = PortraitSize(a);
    b = PortraitSize(b);
    return std::abs(a.width - b.width) <= 10 && std::abs(a.height - b.height) <= 10;
}

bool IsOwnSize(const QVariant& entry) {
    return entry.typeId() == QMetaType::Int && entry.toInt() == kOwnSize;
}

const char* SidesText(ESides sides) {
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
        view()->setTextElideMode(Qt::ElideNone);
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(24);
        connect(this, &QComboBox::currentIndexChanged, this, [this] { setToolTip(currentText()); });
    }
    // The current entry as the closed box shows it.
    QString Shown() const {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, field.width());
    }

protected:
    void paintEvent(QPaintEvent*) override {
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
        m_printers->addItem(printer == start.defaultPrinter ? Text(printer + " (default)") : Text(printer),
                            Text(printer));
    }
    if (start.printers.empty()) {
        m_printers->addItem(QStringLiteral("None"), QString());
        m_printers->setEnabled(false);
    }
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
    return static_cast<const CPrinterList*>(m_printers)->Shown();
}

void PrinterDialog::EndRows() {
    // Made after the rows: Tab goes the way the widgets were made.
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addStretch(1);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QPushButton* PrinterDialog::ConfirmButton() const {
    return m_buttons->button(QDialogButtonBox::Ok);
}

void PrinterDialog::SetConfirmEnabled(bool enabled) {
    ConfirmButton()->setEnabled(enabled);
}

void PrinterDialog::AskAboutChosen() {
    m_asked = Printer();
    m_offer.reset();
    // The focus leaves "Ask again" for the list before the button hides.
    if (m_askAgain->hasFocus()) {
        m_printers->setFocus();
    }
    m_askAgain->hide();
    if (!m_noPrinter.empty()) {
        m_offer.emplace();  // names no papers: takes any, the common ones listed
        m_status->setText(Text(m_noPrinter + "\nThe pages and PDFs can be set up on the usual papers; a "
                                             "printer is asked when the pages are printed."));
        ShowOffer(&*m_offer);
        SetConfirmEnabled(true);
        return;
    }
    m_status->setText(Text("Asking the print system about the printer \"" + m_asked + "\"..."));
    SetConfirmEnabled(false);
    ShowOffer(nullptr);
    if (!m_ask) {
        return;
    }
    // The answer may come after the dialog has gone, or after another printer was chosen.
    QPointer<PrinterDialog> self(this);
    m_ask(m_asked, [self, asked = m_asked](const SPrinterOffer& offer) {
        if (self && self->m_asked == asked) {
            self->TakeOffer(offer);
        }
    });
}

void PrinterDialog::TakeOffer(const SPrinterOffer& offer) {
    if (offer.service != EPrintService::kAnswered || !offer.exists) {
        m_status->setText(
            Text(offer.service != EPrintService::kAnswered
                     ? ServiceFailureText(offer.service)
                     : "The printer \"" + offer.queue + "\" is no longer set up on this computer."));
        m_askAgain->show();
        return;
    }
    m_offer = offer;
    std::string about = offer.model.empty() ? "Ready" : offer.model;
    if (!offer.location.empty()) {
        about += ", " + offer.location;
    }
    m_status->setText(Text(about));
    ShowOffer(&*m_offer);
    SetConfirmEnabled(true);
}

// --- PrintDialog ----------------------------------------------------------------------------------

PrintDialog::PrintDialog(const SDialogStart& start, int pageCount, OfferAsker ask, QWidget* parent)
    : PrinterDialog(start, std::move(ask), parent), m_pageCount(std::max(1, pageCount)) {
    setWindowTitle(QStringLiteral("Print"));
    QFormLayout* form = Form();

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
    connect(m_from, &QSpinBox::valueChanged, this,
            [this](int from) { m_to->setValue(std::max(from, m_to->value())); });
    connect(m_to, &QSpinBox::valueChanged, this,
            [this](int to) { m_from->setValue(std::min(to, m_from->value())); });

    m_copies = new QSpinBox(this);
    m_copies->setObjectName(QStringLiteral("copies"));
    m_copies->setRange(1, 1);
    m_collate = new QCheckBox(QStringLiteral("Co&llate"), this);
    m_collate->setChecked(true);
    m_collate->setEnabled(false);
    auto* copies = new QHBoxLayout;
    copies->addWidget(m_copies);
    copies->addWidget(m_collate);
    copies->addStretch(1);
    form->addRow(QStringLiteral("Cop&ies:"), copies);
    qobject_cast<QLabel*>(form->labelForField(copies))->setBuddy(m_copies);
    connect(m_copies, &QSpinBox::valueChanged, this, [this](int count) { m_collate->setEnabled(count > 1); });

    m_sides = new QComboBox(this);
    m_sides->setObjectName(QStringLiteral("sides"));
    form->addRow(QStringLiteral("&Two-sided:"), m_sides);

    EndRows();
    ConfirmButton()->setText(QStringLiteral("&Print"));
    AskAboutChosen();
}

void PrintDialog::ShowOffer(const SPrinterOffer* offer) {
    m_copies->setRange(1, offer != nullptr ? std::max(1, offer->maxCopies) : 1);
    m_copies->setEnabled(offer != nullptr);
    m_collate->setEnabled(offer != nullptr && m_copies->value() > 1);
    const ESides before =
        m_sides->count() > 0 ? static_cast<ESides>(m_sides->currentData().toInt()) : ESides::kOneSided;
    m_sides->clear();
    if (offer != nullptr) {
        for (const ESides sides : offer->sides) {
            m_sides->addItem(QString::fromLatin1(SidesText(sides)), static_cast<int>(sides));
        }
    }
    m_sides->setCurrentIndex(std::max(0, m_sides->findData(static_cast<int>(before))));
    m_sides->setEnabled(m_sides->count() > 1);
}

SPrintChoice PrintDialog::Choice() const {
    SPrintChoice choice;
    choice.printer = Printer();
    choice.copies = m_copies->value();
    choice.collate = m_collate->isChecked();
    choice.sides =
        m_sides->count() > 0 ? static_cast<ESides>(m_sides->currentData().toInt()) : ESides::kOneSided;
    choice.pages = m_somePages->isChecked() ? std::pair<int, int>{m_from->value(), m_to->value()}
                                            : std::pair<int, int>{1, m_pageCount};
    return choice;
}

// --- PrinterSetupDialog ---------------------------------------------------------------------------

PrinterSetupDialog::PrinterSetupDialog(const SDialogStart& start, const PageSetup& current, OfferAsker ask,
                                       QWidget* parent)
    : PrinterDialog(start, std::move(ask), parent), m_current(current) {
    setWindowTitle(QStringLiteral("Print Setup"));
    QFormLayout* form = Form();

    m_papers = new QComboBox(this);
    m_papers->setObjectName(QStringLiteral("papers"));
    form->addRow(QStringLiteral("P&aper:"), m_papers);

    m_customRow = new QWidget(this);
    auto* custom = new QHBoxLayout(m_customRow);
    custom->setContentsMargins(0, 0, 0, 0);
    m_width = new QDoubleSpinBox(m_customRow);
    m_height = new QDoubleSpinBox(m_customRow);
    m_width->setObjectName(QStringLiteral("customWidth"));
    m_height->setObjectName(QStringLiteral("customHeight"));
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
    // The sides as given, in the unit chosen: 0.1 mm or 0.01 in, up to the longest paper the pages take.
    // Each keeps its length in millimetres too, for a change of unit.
    const auto setUnit = [this](LengthUnit unit, bool convert) {
        const bool inch = unit == LengthUnit::kInch;
        for (QDoubleSpinBox* side : {m_width, m_height}) {
            const double millimetres = side->property("mm").toDouble();
            const QSignalBlocker quiet(side);
            side->setDecimals(inch ? 2 : 1);
            side->setSingleStep(inch ? 0.5 : 10);
            side->setRange(inch ? 0.01 : 0.1, kLongestPaperSide / (inch ? 254.0 : 10.0));
            if (convert) {
                side->setValue(inch ? millimetres / 25.4 : millimetres);
                side->setProperty("mm", millimetres);
            }
        }
    };
    for (QDoubleSpinBox* side : {m_width, m_height}) {
        connect(side, &QDoubleSpinBox::valueChanged, this, [this, side](double value) {
            side->setProperty("mm", m_unit->currentData().toInt() == static_cast<int>(LengthUnit::kInch)
                                        ? value * 25.4
                                        : value);
        });
    }
    setUnit(LengthUnit::kMillimetre, false);
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this, setUnit] {
        setUnit(static_cast<LengthUnit>(m_unit->currentData().toInt()), true);
        ShowRange();
    });
    // Until a printer's papers are known: the setup's paper as it was given, else its size.
    const std::optional<CustomPaper> given = CustomPaperOf(current.paper);
    if (given) {
        m_unit->setCurrentIndex(m_unit->findData(static_cast<int>(given->unit)));
        m_width->setValue(given->width);
        m_height->setValue(given->height);
    } else {
        const PaperSize size = PortraitSize(current.paperSize);
        m_width->setValue(size.width / 10.0);
        m_height->setValue(size.height / 10.0);
    }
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

void PrinterSetupDialog::ShowOffer(const SPrinterOffer* offer) {
    m_papers->clear();
    m_papers->setEnabled(offer != nullptr);
    if (offer == nullptr) {
        m_anySize = false;
        m_customRange.reset();
        ShowRange();
        ShowCustomFields();
        return;
    }
    // A queue that names no papers takes any: the common ones, and any size.
    std::vector<SOfferedPaper> papers = offer->papers;
    const bool anyPaper = papers.empty();
    if (anyPaper) {
        for (const std::string& name : CommonPaperNames()) {
            papers.push_back(SOfferedPaper{name, name, *PaperSizeOf(name)});
        }
    }
    int chosen = -1;
    int bySize = -1;
    int byDefault = -1;
    for (std::size_t i = 0; i < papers.size(); ++i) {
        const SOfferedPaper& paper = papers[i];
        m_papers->addItem(PaperEntryText(paper.name, paper.size), Text(paper.key));
        const int index = m_papers->count() - 1;
        m_papers->setItemData(index, paper.size.width, Qt::UserRole + 1);
        m_papers->setItemData(index, paper.size.height, Qt::UserRole + 2);
        if (paper.key == m_current.paper && SamePaper(paper.size, m_current.paperSize)) {
            chosen = index;
        } else if (bySize < 0 && SamePaper(paper.size, m_current.paperSize)) {
            bySize = index;
        }
        if (paper.key == offer->defaultPaper) {
            byDefault = index;
        }
    }
    m_anySize = anyPaper;
    m_customRange = offer->custom;
    if (anyPaper || offer->custom) {
        m_papers->addItem(QStringLiteral("A size of your own"), kOwnSize);
    }
    ShowRange();
    const int own = m_papers->findData(kOwnSize);
    if (chosen < 0 && own >= 0 && CustomPaperOf(m_current.paper)) {
        chosen = own;
    }
    for (const int index : {chosen, bySize, byDefault, 0}) {
        if (index >= 0) {
            m_papers->setCurrentIndex(index);
            break;
        }
    }
    ShowCustomFields();
}

void PrinterSetupDialog::ShowRange() {
    if (m_anySize) {
        m_range->setText(QStringLiteral("Any size."));
    } else if (m_customRange) {
        m_range->setText(
            Text("Sizes " +
                 RangeText(*m_customRange, static_cast<LengthUnit>(m_unit->currentData().toInt())) + "."));
    } else {
        m_range->setText(m_papers->isEnabled()
                             ? QStringLiteral("The printer takes no paper of a size of your own.")
                             : QString());
    }
}

void PrinterSetupDialog::ShowCustomFields() {
    const bool own = m_papers->isEnabled() && IsOwnSize(m_papers->currentData());
    m_customRow->setEnabled(own);
    m_range->setEnabled(own);
    // Greyed, the fields show the size of the paper chosen, in the unit chosen: never one given earlier
    // for another paper.
    if (!own && m_papers->currentIndex() >= 0) {
        const bool inch = m_unit->currentData().toInt() == static_cast<int>(LengthUnit::kInch);
        const PaperSize size = PortraitSize(PaperSize{m_papers->currentData(Qt::UserRole + 1).toInt(),
                                                      m_papers->currentData(Qt::UserRole + 2).toInt()});
        m_width->setValue(size.width / (inch ? 254.0 : 10.0));
        m_height->setValue(size.height / (inch ? 254.0 : 10.0));
    }
}

SSetupChoice PrinterSetupDialog::Choice() const {
    SSetupChoice choice;
    if (const SPrinterOffer* offer = Offer()) {
        choice.offer = *offer;
    }
    PageSetup& setup = choice.setup;
    setup = m_current;
    // Without a printer to ask, the setup keeps its printer.
    if (std::string printer = Printer(); !printer.empty()) {
        setup.printer = std::move(printer);
    }
    setup.orientation = m_landscape->isChecked() ? Orientation::kLandscape : Orientation::kPortrait;
    const QVariant entry = m_papers->currentData();
    if (IsOwnSize(entry)) {
        const CustomPaper paper{m_width->value(), m_height->value(),
                                static_cast<LengthUnit>(m_unit->currentData().toInt())};
        setup.paper = CustomPaperName(paper);
        setup.paperSize = PortraitSize(SizeOf(paper));
    } else if (m_papers->currentIndex() >= 0) {
        setup.paper = entry.toString().toStdString();
        setup.paperSize = PortraitSize(PaperSize{m_papers->currentData(Qt::UserRole + 1).toInt(),
                                                 m_papers->currentData(Qt::UserRole + 2).toInt()});
    }
    return choice;
}

// --- OwnPrintDialogs ------------------------------------------------------------------------------

std::optional<SPrintChoice> OwnPrintDialogs::AskPrint(const SDialogStart& start, int pageCount,
                                                      const OfferAsker& ask) {
    PrintDialog dialog(start, pageCount, ask, m_parent);
    if (dialog.exec() != QDialog::Accepted || dialog.Offer() == nullptr) {
        return std::nullopt;
    }
    return dialog.Choice();
}

std::optional<SSetupChoice> OwnPrintDialogs::AskSetup(const SDialogStart& start, const PageSetup& current,
                                                      const OfferAsker& ask) {
    PrinterSetupDialog dialog(start, current, ask, m_parent);
    if (dialog.exec() != QDialog::Accepted || dialog.Offer() == nullptr) {
        return std::nullopt;
    }
    return dialog.Choice();
}

}  // namespace printengine
