/*
 * Builds the fixed-size main window from tables of positions given in twips. It creates the folder
 * and result views over their models, the buttons, and the size-criterion panel with its option
 * buttons, bound boxes and unit boxes, then sets fonts, tab order and pointer areas. The
 * constructor runs these steps in order, because each later step reaches widgets the earlier ones
 * made. createColumns and fillUnitLists are separate calls that the constructor does not make.
 * m_mousePointer caches the last pointer value so that repeated requests skip the platform call.
 */
#include "window/Form1.h"

#include "base/PlatformServices.h"
#include "engine/SizeUnit.h"
#include "results/ReportListModel.h"
#include "window/PointerRule.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>

// Built into a static library, the resource needs an explicit call to stay linked.
static void initResources()
{
    // Called from both the constructor and applicationIcon, so the icon resource is registered
    // even if no window has been built yet.
    Q_INIT_RESOURCE(dunmarrow);
}

namespace {

// Twips are 1/1440 inch; at 96 pixels per inch one pixel is 15 twips.
constexpr int twipsPerPixel = 15;

int pixels(int twips)
{
    // Rounded to the nearest pixel: 7800 twips give 520 px, 405 give 27 px.
    return qRound(double(twips) / twipsPerPixel);
}

QRect pixelRect(int left, int top, int width, int height)
{
    // Each value is rounded on its own, so a right edge can land a pixel away from the rounded sum
    // of left and width.
    return QRect(pixels(left), pixels(top), pixels(width), pixels(height));
}

// Shared by both views and by their viewports.
const QString listToolTip = QStringLiteral(
    "Double-click item to remove it. Move bar to right and out of window to reveal full names.");

// "Between", 55 blanks, "and": the blanks carry "and" past the lower bound's
// unit box to just before the upper bound's box.
QString betweenCaption()
{
    return QStringLiteral("Between") + QString(55, QLatin1Char(' ')) + QStringLiteral("and");
}

QFont windowFont()
{
    QFont font(QStringLiteral("Arial"));
    // Used for the window, both views and the views' row height.
    font.setPointSizeF(9);
    font.setBold(true);
    return font;
}

QFont buttonFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11.25);
    font.setBold(true);
    return font;
}

// The blanks of the "Between" caption must advance by whole pixels, as they do
// on the screen this layout was drawn for; fractional advances (55 x 3.33 px)
// would push "and" under the upper bound's box. Full hinting rounds each advance.
QFont betweenFont()
{
    QFont font = windowFont();
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Each control keeps the object name it had in the form the window was first
// drawn in (Form1, PushButton3, Option1, Text1, Combo1, ...): style sheets and
// tests find controls by them. In code every control goes by its role.

struct ButtonPlace
{
    // A pointer to member lets one loop create every button and store it in its named field.
    QPushButton *WindowButtons::*button;
    const char *objectName;
    const char *caption;
    int left, top, width, height;
};

// Paired buttons share a top and split the full width: 120+3840 = 3960, a 120-twip gap, then
// 4080+3840 = 7920, which matches the full-width rows' 120+7800.
constexpr ButtonPlace buttonPlaces[] = {
    {&WindowButtons::addFolder, "PushButton3", "Add Folder to Search", 120, 1920, 7800, 405},
    {&WindowButtons::start, "PushButton1", "Start Finding", 120, 4940, 7800, 405},
    {&WindowButtons::save, "PushButton2", "Save Results As Text File", 120, 7360, 3840, 405},
    {&WindowButtons::clear, "PushButton6", "Clear Results", 4080, 7360, 3840, 405},
    {&WindowButtons::copy, "PushButton4", "Copy Results To Clipboard", 120, 7890, 3840, 405},
    {&WindowButtons::help, "PushButton5", "Help", 4080, 7890, 3840, 405},
    {&WindowButtons::clearContaining, "PushButton17", "Clear Results Containing X", 120, 8430, 3840, 405},
    {&WindowButtons::clearNotContaining, "PushButton11", "Clear Results Not Containing X", 4080, 8430, 3840, 405},
    {&WindowButtons::trash, "PushButton10", "Send Checked To Recycle Bin", 120, 8970, 3840, 405},
    {&WindowButtons::move, "PushButton8", "Move Checked To Folder", 4080, 8970, 3840, 405},
};

// One criterion's option button, relative to the panel's frame.
struct OptionPlace
{
    // The mode minus one is the option's slot in the panel's option array.
    SizeMode mode;
    const char *objectName;
    int top;
    int width;
    // Null for Between, whose caption comes from betweenCaption.
    const char *caption;
};

// Rows step by 480 twips (32 px) and line up with the bound rows. Between is wider, 3975, because
// its caption runs past its boxes.
constexpr OptionPlace optionPlaces[] = {{SizeMode::Between, "Option1", 360, 3975, nullptr},
                                        {SizeMode::GreaterThan, "Option2", 840, 3735, "Greater than"},
                                        {SizeMode::LessThan, "Option3", 1320, 3735, "Less than"},
                                        {SizeMode::EqualTo, "Option4", 1800, 3735, "Equal to"}};

// One bound box with its unit box, relative to the panel's frame: the "Between"
// row holds two of each, every later row one.
struct BoundPlace
{
    // Indexes both the boxes and the units arrays.
    Bound bound;
    const char *boxName;
    const char *unitName;
    const char *text;
    int boxLeft, unitLeft, top;
};

// Each box is 975 twips wide, so the lower box ends at 2655, and its unit box starts 105 twips
// later at 2760. The upper pair repeats this pattern at 4200 and 5280.
constexpr BoundPlace boundPlaces[] = {{Bound::BetweenLower, "Text1", "Combo1", "100", 1680, 2760, 360},
                                      {Bound::BetweenUpper, "Text2", "Combo2", "200", 4200, 5280, 360},
                                      {Bound::GreaterThan, "Text3", "Combo3", "100", 1680, 2760, 840},
                                      {Bound::LessThan, "Text4", "Combo4", "100", 1680, 2760, 1320},
                                      {Bound::EqualTo, "Text5", "Combo5", "100", 1680, 2760, 1800}};

template <typename W>
W *named(W *widget, const QString &name, const QRect &geometry)
{
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

QLineEdit *boundBox(QWidget *frame, const BoundPlace &place)
{
    // The text is the bound's starting value; 975 x 375 twips make a 65 x 25 px box.
    return named(new QLineEdit(QString::fromLatin1(place.text), frame), QString::fromLatin1(place.boxName),
                 pixelRect(place.boxLeft, place.top, 975, 375));
}

QComboBox *unitBox(QWidget *frame, const BoundPlace &place)
{
    // 855 x 345 twips make a 57 x 23 px box.
    auto *box = named(new QComboBox(frame), QString::fromLatin1(place.unitName),
                      pixelRect(place.unitLeft, place.top, 855, 345));
    // Units can only be picked from the list, never typed.
    box->setEditable(false);
    // At 57 pixels the style's own margins would cut "Bytes" short.
    box->setStyleSheet(QStringLiteral("QComboBox { padding-left: 3px; }"
                                      "QComboBox::drop-down { width: 14px; }"));
    return box;
}

} // namespace

Form1::Form1(PlatformServices &platform, QWidget *parent)
    : QWidget(parent), m_platform(platform)
{
    initResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Dunmarrow"));
    setWindowIcon(applicationIcon());
    // The size is fixed because every control sits at an absolute position.
    setFixedSize(clientWidth, clientHeight);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Without auto-fill, the white Window colour of the palette is not painted behind the
    // controls.
    setAutoFillBackground(true);
    // The lists and controls must exist before fonts, tab order and pointer areas are applied to
    // them.
    buildLists();
    buildControls();
    applyFonts();
    setTabOrder();
    watchPointer();
}

Form1::~Form1() = default;

QIcon Form1::applicationIcon()
{
    initResources();
    return QIcon(QStringLiteral(":/dunmarrow.png"));
}

void Form1::buildLists()
{
    // One column for folders; the results have a name column and a size column.
    m_folderList = new ReportListModel({QStringLiteral("Folder(s)")}, false, this);
    m_resultList = new ReportListModel({QStringLiteral("Results"), QStringLiteral("Size")}, true, this);
    // 120, 120, 7800, 1695 twips become 8, 8, 520, 113 px.
    m_folderView = named(new QTableView(this), QStringLiteral("ListView1"), pixelRect(120, 120, 7800, 1695));
    m_resultView = named(new QTableView(this), QStringLiteral("ListView2"), pixelRect(120, 5440, 7800, 1815));
    m_folderView->setModel(m_folderList);
    m_resultView->setModel(m_resultList);
    for (QTableView *view : {m_folderView, m_resultView}) {
        view->verticalHeader()->hide();
        view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        view->horizontalHeader()->setHighlightSections(false);
        view->setShowGrid(false);
        view->setWordWrap(false);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        // With single selection, selectedRows holds at most one row.
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setToolTip(listToolTip);
        // The viewport gets the tooltip too, because it receives hovering over the rows.
        view->viewport()->setToolTip(listToolTip);
    }
}

void Form1::buildControls()
{
    for (const ButtonPlace &b : buttonPlaces) {
        QPushButton *button = named(new QPushButton(QString::fromLatin1(b.caption), this),
                                    QString::fromLatin1(b.objectName), pixelRect(b.left, b.top, b.width, b.height));
        // Keeps a focused button from becoming the default button.
        button->setAutoDefault(false);
        m_buttons.*b.button = button;
    }
    QGroupBox *frame = named(new QGroupBox(QStringLiteral("Search Option"), this), QStringLiteral("Frame1"),
                             pixelRect(120, 2400, 7800, 2415));
    m_criterion.frame = frame;
    for (const OptionPlace &o : optionPlaces) {
        const QString caption = o.caption ? QString::fromLatin1(o.caption) : betweenCaption();
        // For example, Option2 (GreaterThan) lands in slot size_t(GreaterThan) - 1.
        m_criterion.options[std::size_t(o.mode) - 1] = named(
            new QRadioButton(caption, frame), QString::fromLatin1(o.objectName), pixelRect(240, o.top, o.width, 375));
    }
    for (const BoundPlace &b : boundPlaces) {
        m_criterion.boxes[std::size_t(b.bound)] = boundBox(frame, b);
        m_criterion.units[std::size_t(b.bound)] = unitBox(frame, b);
    }
    // The long caption of "Between" runs under its row's boxes: keep it beneath them.
    betweenOption()->lower();
    // Between starts checked, so the loop below enables only the bounds that Between owns:
    // Text1/Combo1 and Text2/Combo2.
    betweenOption()->setChecked(true);
    for (Bound bound : allBounds) {
        m_criterion.box(bound)->setEnabled(ownerOf(bound) == SizeMode::Between);
        m_criterion.unit(bound)->setEnabled(ownerOf(bound) == SizeMode::Between);
    }
}

void Form1::applyFonts()
{
    setFont(windowFont());
    // Report-style rows: one line of text each, like the list views users know,
    // and a fixed height so that a million rows need no per-row measuring.
    const int rowHeight = QFontMetrics(windowFont()).height() + 4;
    for (QTableView *view : {m_folderView, m_resultView}) {
        view->setFont(windowFont());
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(rowHeight);
    }
    // Only the Between option needs whole-pixel blanks.
    betweenOption()->setFont(betweenFont());
    for (const ButtonPlace &b : buttonPlaces)
        (m_buttons.*b.button)->setFont(buttonFont());
}

void Form1::setTabOrder()
{
    // The panel's frame comes between the filter buttons and the first unit box
    // but takes no focus itself.
    const QList<QWidget *> order = {
        m_folderView, m_resultView, addFolderButton(), startButton(), saveButton(), clearButton(),
        clearContainingButton(), clearNotContainingButton(), betweenLowerUnit(), betweenOption(),
        betweenLowerBox(), betweenUpperBox(), betweenUpperUnit(), greaterThanOption(), greaterThanBox(),
        greaterThanUnit(), lessThanOption(), lessThanBox(), lessThanUnit(), equalToOption(), equalToBox(),
        equalToUnit(), copyButton(), helpButton(), trashButton(), moveButton()};
    // Links each consecutive pair, so the 26 widgets form 25 links, and Tab runs from the folder
    // view to the move button.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void Form1::watchPointer()
{
    // The form, the panel's frame, both viewports and the bound boxes count as background; the
    // start button has an area of its own; option and unit boxes are shielded.
    m_pointerRule = new PointerRule(*this);
    m_pointerRule->watch(this, PointerRule::Area::Background);
    m_pointerRule->watch(m_criterion.frame, PointerRule::Area::Background);
    m_pointerRule->watch(m_folderView->viewport(), PointerRule::Area::Background);
    m_pointerRule->watch(m_resultView->viewport(), PointerRule::Area::Background);
    for (QLineEdit *box : m_criterion.boxes)
        m_pointerRule->watch(box, PointerRule::Area::Background);
    for (const ButtonPlace &b : buttonPlaces) {
        QPushButton *button = m_buttons.*b.button;
        m_pointerRule->watch(button, button == startButton() ? PointerRule::Area::StartButton
                                                             : PointerRule::Area::Button);
    }
    for (QRadioButton *o : m_criterion.options)
        m_pointerRule->shield(o);
    for (QComboBox *c : m_criterion.units)
        m_pointerRule->shield(c);
}

void Form1::createColumns()
{
    // 7000 twips round to 467 px; the results split into 5500 (367 px) and 2000 (133 px), 500 px
    // within the 520 px view.
    m_folderView->setColumnWidth(0, pixels(7000));
    m_resultView->setColumnWidth(0, pixels(5500));
    m_resultView->setColumnWidth(1, pixels(2000));
}

void Form1::fillUnitLists()
{
    for (QComboBox *box : m_criterion.units) {
        // Blocks the index-change signals that adding the first item would send; the blocker
        // unblocks them when it goes out of scope.
        const QSignalBlocker quiet(box);
        box->addItems(sizeUnitTexts());
    }
}

void Form1::setMousePointer(int value)
{
    // Repeating the current value makes no platform call.
    if (value == m_mousePointer)
        return;
    m_mousePointer = value;
    m_platform.setPointer(this, cursorFor(value));
}

void Form1::setMouseIcon(const QCursor &cursor)
{
    m_mouseIcon = cursor;
    // A new icon is shown at once only while the pointer is Custom; otherwise it is kept for
    // later.
    if (m_mousePointer == Custom)
        m_platform.setPointer(this, cursorFor(m_mousePointer));
}

QCursor Form1::cursorFor(int value) const
{
    // Hourglass gives the wait cursor, and Custom gives the stored icon when one is set. Every
    // other case, including Custom with no icon, falls back to the arrow.
    if (value == Hourglass)
        return QCursor(Qt::WaitCursor);
    if (value == Custom && m_mouseIcon)
        return *m_mouseIcon;
    return QCursor(Qt::ArrowCursor);
}
