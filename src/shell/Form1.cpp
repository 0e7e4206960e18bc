/*
 * Builds the fixed-size main window: two report list views, push buttons placed from a table, and
 * a "Search Option" group with four radio rows and their bound and unit boxes, all positioned in
 * twips converted to pixels. The constructor runs the build steps in a set order, because tab
 * order, pointer watching and screen-reader names need every widget to exist. Column widths and
 * unit lists are filled later by createColumns and fillUnitLists. Accessors hand out widgets by
 * their 1-based control numbers, and the pointer setters pass the chosen cursor to the platform
 * services.
 */
#include "Form1.h"

#include "AccessibleNames.h"
#include "PlatformServices.h"
#include "PointerRule.h"
#include "ReturnPressesButton.h"
#include "results/ReportListModel.h"
#include "search/SizeUnit.h"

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
    Q_INIT_RESOURCE(dunmarrow);
}

namespace {

// 15 twips per pixel is 1440 twips per inch at 96 pixels per inch.
constexpr int twipsPerPixel = 15;

// Rounds to the nearest pixel: 405 twips gives 27, 855 gives 57.
int pixels(int twips)
{
    return qRound(double(twips) / twipsPerPixel);
}

QRect pixelRect(int left, int top, int width, int height)
{
    return QRect(pixels(left), pixels(top), pixels(width), pixels(height));
}

const QString listToolTip = QStringLiteral(
    "Double-click item to remove it. Move bar to right and out of window to reveal full names.");

// "Between", 55 blanks, "and": the blanks carry "and" past Combo1 to just before Text2.
QString betweenCaption()
{
    return QStringLiteral("Between") + QString(55, QLatin1Char(' ')) + QStringLiteral("and");
}

QFont windowFont()
{
    QFont font(QStringLiteral("Arial"));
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
// would push "and" under Text2. Full hinting rounds each advance.
QFont betweenFont()
{
    QFont font = windowFont();
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Positions are in twips; number is both the slot in m_buttons and the suffix of the object name,
// e.g. 3 gives PushButton3.
struct ButtonPlace
{
    int number;
    const char *caption;
    int left, top, width, height;
};

// The numbers leave gaps (no 7, 9, or 12 to 16), which is why the loops over m_buttons test each
// slot. Two columns 3840 twips wide, at left 120 and 4080, share the lower rows.
constexpr ButtonPlace buttonPlaces[] = {
    {3, "Add Folder to Search", 120, 1920, 7800, 405},
    {1, "Start Finding", 120, 4940, 7800, 405},
    {2, "Save Results As Text File", 120, 7360, 3840, 405},
    {6, "Clear Results", 4080, 7360, 3840, 405},
    {4, "Copy Results To Clipboard", 120, 7890, 3840, 405},
    {5, "Help", 4080, 7890, 3840, 405},
    {17, "Clear Results Containing X", 120, 8430, 3840, 405},
    {11, "Clear Results Not Containing X", 4080, 8430, 3840, 405},
    {10, "Send Checked To Recycle Bin", 120, 8970, 3840, 405},
    {8, "Move Checked To Folder", 4080, 8970, 3840, 405},
};

// One row of the criterion panel, relative to Frame1.
struct PanelRow
{
    int top;
    int optionWidth;
    const char *caption;
};

// Rows are 480 twips (32 pixels) apart.
constexpr PanelRow panelRows[] = {
    {360, 3975, nullptr}, {840, 3735, "Greater than"}, {1320, 3735, "Less than"}, {1800, 3735, "Equal to"}};

// Returns the same widget with its own type, so the result can be stored straight into a typed
// member.
template <typename W>
W *named(W *widget, const QString &name, const QRect &geometry)
{
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

QLineEdit *boundBox(QWidget *frame, int n, const QString &text, int left, int top)
{
    // Each bound box is 975 x 375 twips, which is 65 x 25 pixels.
    return named(new QLineEdit(text, frame), QStringLiteral("Text%1").arg(n), pixelRect(left, top, 975, 375));
}

QComboBox *unitBox(QWidget *frame, int n, int left, int top)
{
    auto *box = named(new QComboBox(frame), QStringLiteral("Combo%1").arg(n), pixelRect(left, top, 855, 345));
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
    setFixedSize(clientWidth, clientHeight);
    // The white window colour shows only with auto-fill on, which paints the background from the
    // palette.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // The lists come first because the screen-reader names read their header texts; tab order,
    // pointer watching and naming all need every widget built.
    buildLists();
    buildControls();
    applyFonts();
    setTabOrder();
    watchPointer();
    nameControlsForScreenReaders(*this);
    auto *returnKey = new ReturnPressesButton(this);
    // One filter, parented to the form, serves every button; empty slots are skipped.
    for (QPushButton *button : m_buttons) {
        if (button)
            button->installEventFilter(returnKey);
    }
}

Form1::~Form1() = default;

QIcon Form1::applicationIcon()
{
    // Static and calling initResources itself, so the icon loads even without a Form1 having been
    // built.
    initResources();
    return QIcon(QStringLiteral(":/dunmarrow.png"));
}

void Form1::buildLists()
{
    // The folder list has one column; the result list has Results and Size columns.
    m_folderList = new ReportListModel({QStringLiteral("Folder(s)")}, false, this);
    m_resultList = new ReportListModel({QStringLiteral("Results"), QStringLiteral("Size")}, true, this);
    m_listView1 = named(new QTableView(this), QStringLiteral("ListView1"), pixelRect(120, 120, 7800, 1695));
    m_listView2 = named(new QTableView(this), QStringLiteral("ListView2"), pixelRect(120, 5440, 7800, 1815));
    m_listView1->setModel(m_folderList);
    m_listView2->setModel(m_resultList);
    for (QTableView *view : {m_listView1, m_listView2}) {
        view->verticalHeader()->hide();
        view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        view->horizontalHeader()->setHighlightSections(false);
        view->setShowGrid(false);
        view->setWordWrap(false);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setToolTip(listToolTip);
        view->viewport()->setToolTip(listToolTip);
    }
    // Several results can be copied as paths or dragged out at once; the folder
    // list removes its one selected row.
    m_listView2->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void Form1::buildControls()
{
    for (const ButtonPlace &b : buttonPlaces) {
        m_buttons[b.number] = named(new QPushButton(QString::fromLatin1(b.caption), this),
                                    QStringLiteral("PushButton%1").arg(b.number),
                                    pixelRect(b.left, b.top, b.width, b.height));
        // Return on a button is handled by the ReturnPressesButton filter that the constructor
        // installs.
        m_buttons[b.number]->setAutoDefault(false);
    }
    m_frame1 = named(new QGroupBox(QStringLiteral("Search Option"), this), QStringLiteral("Frame1"),
                     pixelRect(120, 2400, 7800, 2415));
    // The four radio buttons share m_frame1 as parent, and radio buttons with one parent are
    // exclusive by default, so only one row is chosen at a time.
    for (int row = 0; row < 4; ++row) {
        const PanelRow &r = panelRows[row];
        const QString caption = r.caption ? QString::fromLatin1(r.caption) : betweenCaption();
        m_options[row] = named(new QRadioButton(caption, m_frame1), QStringLiteral("Option%1").arg(row + 1),
                               pixelRect(240, r.top, r.optionWidth, 375));
    }
    // The first row holds two bounds; each later row holds one, numbered on.
    m_texts[0] = boundBox(m_frame1, 1, QStringLiteral("100"), 1680, 360);
    m_combos[0] = unitBox(m_frame1, 1, 2760, 360);
    m_texts[1] = boundBox(m_frame1, 2, QStringLiteral("200"), 4200, 360);
    m_combos[1] = unitBox(m_frame1, 2, 5280, 360);
    for (int row = 1; row < 4; ++row) {
        m_texts[row + 1] = boundBox(m_frame1, row + 2, QStringLiteral("100"), 1680, panelRows[row].top);
        m_combos[row + 1] = unitBox(m_frame1, row + 2, 2760, panelRows[row].top);
    }
    // The long caption of Option1 runs under the first row's boxes: keep it beneath them.
    m_options[0]->lower();
    m_options[0]->setChecked(true);
    // Option1 starts checked, so only its boxes 1 and 2 start enabled; boxes 3 to 5 of the other
    // rows start disabled.
    for (int n = 3; n <= 5; ++n) {
        text(n)->setEnabled(false);
        combo(n)->setEnabled(false);
    }
}

void Form1::applyFonts()
{
    setFont(windowFont());
    // Report-style rows: one line of text each, like the list views users know,
    // and a fixed height so that a million rows need no per-row measuring.
    const int rowHeight = QFontMetrics(windowFont()).height() + 4;
    for (QTableView *view : {m_listView1, m_listView2}) {
        view->setFont(windowFont());
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(rowHeight);
    }
    // Only Option1 gets the fully hinted font; see betweenFont.
    m_options[0]->setFont(betweenFont());
    // A widget with a style sheet of its own stops taking its parent's font.
    for (QComboBox *box : m_combos)
        box->setFont(windowFont());
    for (QPushButton *button : m_buttons) {
        if (button)
            button->setFont(buttonFont());
    }
}

void Form1::setTabOrder()
{
    // Frame1 sits between PushButton11 and Combo1 but takes no focus itself.
    const QList<QWidget *> order = {
        m_listView1, m_listView2, pushButton(3), pushButton(1), pushButton(2), pushButton(6),
        pushButton(17), pushButton(11), combo(1), option(1), text(1), text(2), combo(2),
        option(2), text(3), combo(3), option(3), text(4), combo(4), option(4), text(5), combo(5),
        pushButton(4), pushButton(5), pushButton(10), pushButton(8)};
    // Chains each widget to the next: 26 widgets give 25 calls. PushButton4 and PushButton5 come
    // after Combo5, at the end of the panel.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void Form1::watchPointer()
{
    // The form, the frame, both list viewports and the bound boxes are Background areas;
    // PushButton1 is StartButton and the other buttons are Button. Radio buttons and unit boxes go
    // to shield instead.
    m_pointerRule = new PointerRule(*this);
    m_pointerRule->watch(this, PointerRule::Area::Background);
    m_pointerRule->watch(m_frame1, PointerRule::Area::Background);
    m_pointerRule->watch(m_listView1->viewport(), PointerRule::Area::Background);
    m_pointerRule->watch(m_listView2->viewport(), PointerRule::Area::Background);
    for (QLineEdit *box : m_texts)
        m_pointerRule->watch(box, PointerRule::Area::Background);
    for (QPushButton *button : m_buttons) {
        if (button)
            m_pointerRule->watch(button, button == pushButton(1) ? PointerRule::Area::StartButton
                                                                 : PointerRule::Area::Button);
    }
    for (QRadioButton *o : m_options)
        m_pointerRule->shield(o);
    for (QComboBox *c : m_combos)
        m_pointerRule->shield(c);
}

void Form1::createColumns()
{
    // 7000 twips are 467 pixels; in the result list 5500 and 2000 give 367 and 133, which is 500
    // of the view's 520 pixels.
    m_listView1->setColumnWidth(0, pixels(7000));
    m_listView2->setColumnWidth(0, pixels(5500));
    m_listView2->setColumnWidth(1, pixels(2000));
}

void Form1::fillUnitLists()
{
    for (QComboBox *box : m_combos) {
        // Adding items to an empty combo box makes the first one current and emits
        // currentIndexChanged; the blocker keeps that from reaching any handler.
        const QSignalBlocker quiet(box);
        box->addItems(sizeUnitTexts());
    }
}

QRadioButton *Form1::option(int n) const
{
    // Numbers are 1-based as in the object names; anything outside 1 to 4 gives nullptr.
    return n >= 1 && n <= 4 ? m_options[n - 1] : nullptr;
}

QLineEdit *Form1::text(int n) const
{
    return n >= 1 && n <= 5 ? m_texts[n - 1] : nullptr;
}

QComboBox *Form1::combo(int n) const
{
    return n >= 1 && n <= 5 ? m_combos[n - 1] : nullptr;
}

QPushButton *Form1::pushButton(int n) const
{
    // Unlike the other accessors, the number indexes m_buttons directly, so pushButton(3) is
    // PushButton3; outside the array it gives nullptr.
    return n >= 0 && n < int(m_buttons.size()) ? m_buttons[n] : nullptr;
}

void Form1::setMousePointer(int value)
{
    if (value == m_mousePointer)
        return;
    m_mousePointer = value;
    m_platform.setPointer(this, cursorFor(value));
}

void Form1::setMouseIcon(const QCursor &cursor)
{
    m_mouseIcon = cursor;
    // The icon is kept in any case; it is shown now only if the pointer is already Custom, and
    // otherwise when Custom is chosen later.
    if (m_mousePointer == Custom)
        m_platform.setPointer(this, cursorFor(m_mousePointer));
}

QCursor Form1::cursorFor(int value) const
{
    if (value == Hourglass)
        return QCursor(Qt::WaitCursor);
    // Custom with no icon set falls back to the arrow, as does any value other than Hourglass and
    // Custom.
    if (value == Custom && m_mouseIcon)
        return *m_mouseIcon;
    return QCursor(Qt::ArrowCursor);
}
