#include "window/MainWindowLayout.h"

#include "base/ApplicationTitle.h"
#include "engine/SizeUnit.h"
#include "results/ReportListModel.h"
#include "window/ListAccessible.h"
#include "window/NamedComboAccessible.h"
#include "window/TickAnnouncer.h"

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

constexpr int twipsPerPixel = 15;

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

// "Between", 55 blanks, "and": the blanks carry "and" past the lower bound's
// unit box to just before the upper bound's box.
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
    QPushButton *WindowButtons::*button;
    const char *objectName;
    const char *caption;
    int left, top, width, height;
};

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
    SizeMode mode;
    const char *objectName;
    int top;
    int width;
    const char *caption;
};

constexpr OptionPlace optionPlaces[] = {{SizeMode::Between, "Option1", 360, 3975, nullptr},
                                        {SizeMode::GreaterThan, "Option2", 840, 3735, "Greater than"},
                                        {SizeMode::LessThan, "Option3", 1320, 3735, "Less than"},
                                        {SizeMode::EqualTo, "Option4", 1800, 3735, "Equal to"}};

// One bound box with its unit box, relative to the panel's frame: the "Between"
// row holds two of each, every later row one.
struct BoundPlace
{
    Bound bound;
    const char *boxName;
    const char *unitName;
    const char *text;
    int boxLeft, unitLeft, top;
};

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
    return named(new QLineEdit(QString::fromLatin1(place.text), frame), QString::fromLatin1(place.boxName),
                 pixelRect(place.boxLeft, place.top, 975, 375));
}

QComboBox *unitBox(QWidget *frame, const BoundPlace &place)
{
    auto *box = named(new QComboBox(frame), QString::fromLatin1(place.unitName),
                      pixelRect(place.unitLeft, place.top, 855, 345));
    box->setEditable(false);
    // At 57 pixels the style's own margins would cut "Bytes" short.
    box->setStyleSheet(QStringLiteral("QComboBox { padding-left: 3px; }"
                                      "QComboBox::drop-down { width: 14px; }"));
    return box;
}

} // namespace

MainWindowLayout::MainWindowLayout(QWidget &window)
    : m_window(window)
{
    initResources();
    // Before the first unit box exists, so a screen reader never meets one
    // through Qt's own interface, which would drop the name given to it.
    NamedComboAccessible::install();
    ListAccessible::install();
    window.setObjectName(QStringLiteral("Form1"));
    window.setWindowTitle(applicationTitle);
    window.setWindowIcon(applicationIcon());
    window.setFixedSize(clientWidth, clientHeight);
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    window.setAutoFillBackground(true);
    buildLists();
    buildControls();
    applyFonts();
    setTabOrder();
}

QIcon MainWindowLayout::applicationIcon()
{
    initResources();
    return QIcon(QStringLiteral(":/dunmarrow.png"));
}

void MainWindowLayout::buildLists()
{
    MainWindowControls &c = m_controls;
    c.folderList = new ReportListModel({QStringLiteral("Folder(s)")}, false, &m_window);
    c.resultList = new ReportListModel({QStringLiteral("Results"), QStringLiteral("Size")}, true, &m_window);
    c.folderView = named(new QTableView(&m_window), QStringLiteral("ListView1"), pixelRect(120, 120, 7800, 1695));
    c.resultView = named(new QTableView(&m_window), QStringLiteral("ListView2"), pixelRect(120, 5440, 7800, 1815));
    c.folderView->setModel(c.folderList);
    c.resultView->setModel(c.resultList);
    for (QTableView *view : {c.folderView, c.resultView}) {
        view->verticalHeader()->hide();
        view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        view->horizontalHeader()->setHighlightSections(false);
        view->setShowGrid(false);
        view->setWordWrap(false);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Tab leaves a list for the next control, as in any form; the arrow
        // keys move between its cells.
        view->setTabKeyNavigation(false);
        view->setToolTip(listToolTip);
        view->viewport()->setToolTip(listToolTip);
        // The style draws the frame's last pixel where the list's viewport ends;
        // at a scale such as 1.5 the viewport's edge rounds up over that line
        // and the right (and bottom) border is lost. A border of the list's own
        // with a pixel of padding keeps the viewport off it at every scale.
        // The style marks the focus only on a current row, so an empty list
        // with the focus (the folder list at start) showed none: the list's
        // whole border takes the highlight instead, two pixels wide in place
        // of the padding so that the rows do not move.
        view->setStyleSheet(QStringLiteral("QTableView { border: 1px solid palette(mid); padding: 1px; }"
                                           "QTableView:focus { border: 2px solid palette(highlight); padding: 0px; }"
                                           "QHeaderView { font-weight: bold; background: palette(base); }"));
    }
    // Several results can be copied as paths or dragged out at once; the folder
    // list removes its one selected row.
    c.resultView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    new TickAnnouncer(*c.resultView);
}

void MainWindowLayout::buildControls()
{
    CriterionControls &criterion = m_controls.criterion;
    for (const ButtonPlace &b : buttonPlaces) {
        QPushButton *button = named(new QPushButton(QString::fromLatin1(b.caption), &m_window),
                                    QString::fromLatin1(b.objectName), pixelRect(b.left, b.top, b.width, b.height));
        button->setAutoDefault(false);
        m_controls.buttons.*b.button = button;
    }
    QGroupBox *frame = named(new QGroupBox(QStringLiteral("Search Option"), &m_window), QStringLiteral("Frame1"),
                             pixelRect(120, 2400, 7800, 2415));
    criterion.frame = frame;
    for (const OptionPlace &o : optionPlaces) {
        const QString caption = o.caption ? QString::fromLatin1(o.caption) : betweenCaption();
        criterion.options[std::size_t(o.mode) - 1] = named(
            new QRadioButton(caption, frame), QString::fromLatin1(o.objectName), pixelRect(240, o.top, o.width, 375));
    }
    for (const BoundPlace &b : boundPlaces) {
        criterion.boxes[std::size_t(b.bound)] = boundBox(frame, b);
        criterion.units[std::size_t(b.bound)] = unitBox(frame, b);
    }
    // The long caption of "Between" runs under its row's boxes: keep it beneath them.
    criterion.option(SizeMode::Between)->lower();
    criterion.option(SizeMode::Between)->setChecked(true);
    for (Bound bound : allBounds) {
        criterion.box(bound)->setEnabled(ownerOf(bound) == SizeMode::Between);
        criterion.unit(bound)->setEnabled(ownerOf(bound) == SizeMode::Between);
    }
}

void MainWindowLayout::applyFonts()
{
    m_window.setFont(windowFont());
    // Report-style rows: one line of text each, like the list views users know,
    // and a fixed height so that a million rows need no per-row measuring.
    const int rowHeight = QFontMetrics(windowFont()).height() + 4;
    for (QTableView *view : {m_controls.folderView, m_controls.resultView}) {
        view->setFont(windowFont());
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(rowHeight);
    }
    m_controls.criterion.option(SizeMode::Between)->setFont(betweenFont());
    // A widget with a style sheet of its own stops taking its parent's font.
    for (QComboBox *box : m_controls.criterion.units)
        box->setFont(windowFont());
    for (QPushButton *button : m_controls.buttons.all())
        button->setFont(buttonFont());
}

void MainWindowLayout::setTabOrder()
{
    const MainWindowControls &c = m_controls;
    const WindowButtons &b = c.buttons;
    const CriterionControls &p = c.criterion;
    // The panel's frame comes between the filter buttons and the first unit box
    // but takes no focus itself.
    const QList<QWidget *> order = {
        c.folderView, c.resultView, b.addFolder, b.start, b.save, b.clear, b.clearContaining, b.clearNotContaining,
        p.unit(Bound::BetweenLower), p.option(SizeMode::Between), p.box(Bound::BetweenLower),
        p.box(Bound::BetweenUpper), p.unit(Bound::BetweenUpper), p.option(SizeMode::GreaterThan),
        p.box(Bound::GreaterThan), p.unit(Bound::GreaterThan), p.option(SizeMode::LessThan), p.box(Bound::LessThan),
        p.unit(Bound::LessThan), p.option(SizeMode::EqualTo), p.box(Bound::EqualTo), p.unit(Bound::EqualTo), b.copy,
        b.help, b.trash, b.move};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void MainWindowLayout::createColumns() const
{
    m_controls.folderView->setColumnWidth(0, pixels(7000));
    m_controls.resultView->setColumnWidth(0, pixels(5500));
    m_controls.resultView->setColumnWidth(1, pixels(2000));
}

void MainWindowLayout::fillUnitLists() const
{
    for (QComboBox *box : m_controls.criterion.units) {
        const QSignalBlocker quiet(box);
        box->addItems(sizeUnitTexts());
    }
}
