/*
 * Checks the main window against the layout it was drawn to. Each test builds a BareWindow and
 * finds its controls by object name or through the window's accessors. The data-driven tests name
 * the control in the row tag, and the test reads that tag back with currentDataTag. Positions are
 * given in twips and turned into pixels at 15 twips to the pixel. Other tests read fonts, style
 * rectangles, the focus chain, rendered pixels and the accessibility interfaces, so each test
 * checks what a user or a screen reader actually meets rather than stored settings alone.
 */
#include "engine/SizeUnit.h"
#include "results/ReportListModel.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QtTest>

// Each slot checks one rule of the layout; every _data slot gives rows whose tag is a control's
// object name.
class MainWindowLayoutTest final : public QObject
{
    Q_OBJECT

private slots:
    void controlSitsAtItsPlace_data();
    void controlSitsAtItsPlace();
    void captionsStandAsDesigned_data();
    void captionsStandAsDesigned();
    void andStandsBetweenCombo1AndText2();
    void tabOrderFollowsTheTable();
    void fontsAreArialBold();
    void designTimeStateIsOption1s();
    void listsHaveTheirColumnsAndLook();
    void listWithTheFocusShowsIt();
    void fillingUnitListsRaisesNoSelection();
    void windowIsFixedWhiteWithIcon();
    void everyControlHasANameForScreenReaders();
    void resultRowsAreCheckableForScreenReaders();

};

namespace {

// Every button by its role, under the name the layout gives it.
QHash<QString, QPushButton *> buttonsByName(const MainWindow &form)
{
    // The keys are the object names the layout gives. captionsStandAsDesigned checks that the
    // control found by each name is the one the accessor returns, and fontsAreArialBold walks all
    // ten buttons.
    return {{"PushButton1", form.startButton()},
            {"PushButton2", form.saveButton()},
            {"PushButton3", form.addFolderButton()},
            {"PushButton4", form.copyButton()},
            {"PushButton5", form.helpButton()},
            {"PushButton6", form.clearButton()},
            {"PushButton8", form.moveButton()},
            {"PushButton10", form.trashButton()},
            {"PushButton11", form.clearNotContainingButton()},
            {"PushButton17", form.clearContainingButton()}};
}

} // namespace

// Left, top, width and height in twips, as the layout was drawn; inside Frame1 relative to it.
void MainWindowLayoutTest::controlSitsAtItsPlace_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The row's tag is the object name the test looks up with findChild.
    auto row = [](const char *name, int l, int t, int w, int h) { QTest::newRow(name) << l << t << w << h; };
    row("ListView1", 120, 120, 7800, 1695);
    row("PushButton3", 120, 1920, 7800, 405);
    // Frame1 itself is placed in window coordinates; the Option, Text and Combo rows after it are
    // relative to Frame1.
    row("Frame1", 120, 2400, 7800, 2415);
    row("Option1", 240, 360, 3975, 375);
    row("Text1", 1680, 360, 975, 375);
    row("Combo1", 2760, 360, 855, 345);
    row("Text2", 4200, 360, 975, 375);
    row("Combo2", 5280, 360, 855, 345);
    row("Option2", 240, 840, 3735, 375);
    row("Text3", 1680, 840, 975, 375);
    row("Combo3", 2760, 840, 855, 345);
    row("Option3", 240, 1320, 3735, 375);
    row("Text4", 1680, 1320, 975, 375);
    row("Combo4", 2760, 1320, 855, 345);
    row("Option4", 240, 1800, 3735, 375);
    row("Text5", 1680, 1800, 975, 375);
    row("Combo5", 2760, 1800, 855, 345);
    // For example, PushButton1 at 120, 4940, 7800 and 405 twips comes out as 8, 329, 520 and 27
    // pixels, 4940/15 = 329.33 rounding down.
    row("PushButton1", 120, 4940, 7800, 405);
    row("ListView2", 120, 5440, 7800, 1815);
    row("PushButton2", 120, 7360, 3840, 405);
    row("PushButton6", 4080, 7360, 3840, 405);
    row("PushButton4", 120, 7890, 3840, 405);
    row("PushButton5", 4080, 7890, 3840, 405);
    row("PushButton17", 120, 8430, 3840, 405);
    row("PushButton11", 4080, 8430, 3840, 405);
    row("PushButton10", 120, 8970, 3840, 405);
    row("PushButton8", 4080, 8970, 3840, 405);
}

void MainWindowLayoutTest::controlSitsAtItsPlace()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(int, height);
    BareWindow bare;
    MainWindow &form = bare.window;
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    auto *control = form.findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    // At 15 twips to the pixel, Combo1's 855 by 345 twips comes out as 57 by 23 pixels.
    const auto px = [](int twips) { return qRound(twips / 15.0); };
    QCOMPARE(control->geometry(), QRect(px(left), px(top), px(width), px(height)));
    // Options, texts and combos must be children of the criterion frame; everything else, Frame1
    // included, belongs to the window.
    const bool inFrame = name.startsWith(QLatin1String("Option")) || name.startsWith(QLatin1String("Text"))
        || name.startsWith(QLatin1String("Combo"));
    QCOMPARE(control->parentWidget(), inFrame ? static_cast<QWidget *>(form.criterionFrame()) : &form);
}

void MainWindowLayoutTest::captionsStandAsDesigned_data()
{
    QTest::addColumn<QString>("caption");
    // The 55 spaces push "and" past the lower box and its unit; andStandsBetweenCombo1AndText2
    // checks where it lands.
    QTest::newRow("Option1") << QStringLiteral("Between") + QString(55, QLatin1Char(' ')) + QStringLiteral("and");
    QTest::newRow("Option2") << QStringLiteral("Greater than");
    QTest::newRow("Option3") << QStringLiteral("Less than");
    QTest::newRow("Option4") << QStringLiteral("Equal to");
    QTest::newRow("PushButton1") << QStringLiteral("Start Finding");
    QTest::newRow("PushButton2") << QStringLiteral("Save Results As Text File");
    QTest::newRow("PushButton3") << QStringLiteral("Add Folder to Search");
    QTest::newRow("PushButton4") << QStringLiteral("Copy Results To Clipboard");
    QTest::newRow("PushButton5") << QStringLiteral("Help");
    QTest::newRow("PushButton6") << QStringLiteral("Clear Results");
    QTest::newRow("PushButton8") << QStringLiteral("Move Checked To Folder");
    QTest::newRow("PushButton10") << QStringLiteral("Send Checked To Recycle Bin");
    QTest::newRow("PushButton11") << QStringLiteral("Clear Results Not Containing X");
    QTest::newRow("PushButton17") << QStringLiteral("Clear Results Containing X");
}

void MainWindowLayoutTest::captionsStandAsDesigned()
{
    QFETCH(QString, caption);
    BareWindow bare;
    MainWindow &form = bare.window;
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    auto *button = form.findChild<QAbstractButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    // No caption may be cut off by its control.
    const int room = button->width() - (name.startsWith(QLatin1String("Option")) ? 20 : 8);
    QVERIFY2(button->fontMetrics().horizontalAdvance(caption) <= room, qPrintable(name));
    // Only push buttons have accessors in buttonsByName, so option rows skip this check.
    if (name.startsWith(QLatin1String("PushButton")))
        QCOMPARE(buttonsByName(form).value(name), button);
}

void MainWindowLayoutTest::andStandsBetweenCombo1AndText2()
{
    BareWindow bare;
    MainWindow &form = bare.window;
    QRadioButton *option1 = form.betweenOption();
    QStyleOptionButton style;
    style.initFrom(option1);
    style.text = option1->text();
    // The contents rectangle is where the style draws the caption, in the button's own
    // coordinates, so adding the button's x gives frame coordinates.
    const QRect contents = option1->style()->subElementRect(QStyle::SE_RadioButtonContents, &style, option1);
    const QFontMetricsF metrics(option1->font());
    const QString caption = option1->text();
    // chopped(3) drops "and", so its advance is where "and" begins; right() + 1 is the first pixel
    // past Combo1.
    const qreal andLeft = option1->x() + contents.x() + metrics.horizontalAdvance(caption.chopped(3));
    const qreal andRight = option1->x() + contents.x() + metrics.horizontalAdvance(caption);
    QVERIFY2(andLeft >= form.betweenLowerUnit()->geometry().right() + 1, qPrintable(QString::number(andLeft)));
    QVERIFY2(andRight <= form.betweenUpperBox()->x(), qPrintable(QString::number(andRight)));
    QVERIFY(andRight <= option1->geometry().right() + 1);
    // Option1 lies beneath the boxes of its row, so they stay reachable.
    const QObjectList stack = form.criterionFrame()->children();
    // children() runs in stacking order, later siblings drawn above earlier ones, so a lower index
    // puts Option1 under the boxes.
    QVERIFY(stack.indexOf(option1) < stack.indexOf(form.betweenLowerBox()));
    QVERIFY(stack.indexOf(option1) < stack.indexOf(form.betweenLowerUnit()));
}

void MainWindowLayoutTest::tabOrderFollowsTheTable()
{
    BareWindow bare;
    MainWindow &form = bare.window;
    const QStringList expected = {
        "ListView1", "ListView2", "PushButton3", "PushButton1", "PushButton2", "PushButton6", "PushButton17",
        "PushButton11", "Combo1", "Option1", "Text1", "Text2", "Combo2", "Option2", "Text3", "Combo3",
        "Option3", "Text4", "Combo4", "Option4", "Text5", "Combo5", "PushButton4", "PushButton5",
        "PushButton10", "PushButton8"};
    QStringList chain;
    QWidget *w = form.folderView();
    // Walks the focus chain once round from the folder list and keeps each expected name the first
    // time it appears; other widgets in the chain are skipped.
    do {
        if (expected.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain.append(w->objectName());
        w = w->nextInFocusChain();
    } while (w != form.folderView());
    QCOMPARE(chain, expected);
}

void MainWindowLayoutTest::fontsAreArialBold()
{
    BareWindow bare;
    MainWindow &form = bare.window;
    // The units are filled first, so the item texts checked below exist.
    form.fillUnitLists();
    QList<QWidget *> windowFont = {&form, form.folderView(), form.resultView(), form.greaterThanBox(),
                                   form.betweenOption()};
    for (QComboBox *unit : form.criterion().units)
        windowFont << unit;
    for (QWidget *w : windowFont) {
        QCOMPARE(w->font().family(), QStringLiteral("Arial"));
        QCOMPARE(w->font().pointSizeF(), 9.0);
        QVERIFY2(w->font().bold(), qPrintable(w->objectName()));
    }
    // Each unit shows whole in its box, bold as it is.
    QComboBox *unitBox = form.betweenLowerUnit();
    QStyleOptionComboBox box;
    box.initFrom(unitBox);
    // The edit field is where the current text is drawn, without the arrow, so every unit name
    // must fit its width.
    const QRect field = unitBox->style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, unitBox);
    for (int i = 0; i < unitBox->count(); ++i)
        QVERIFY2(unitBox->fontMetrics().horizontalAdvance(unitBox->itemText(i)) <= field.width(),
                 qPrintable(unitBox->itemText(i)));
    for (QPushButton *button : buttonsByName(form)) {
        QCOMPARE(button->font().family(), QStringLiteral("Arial"));
        QCOMPARE(button->font().pointSizeF(), 11.25);
        QVERIFY(button->font().bold());
    }
    // fonts-liberation stands in for Arial with the same metrics.
    QCOMPARE(QFontInfo(form.font()).family(), QStringLiteral("Liberation Sans"));
}

void MainWindowLayoutTest::designTimeStateIsOption1s()
{
    BareWindow bare;
    MainWindow &form = bare.window;
    QVERIFY(form.betweenOption()->isChecked());
    // One text per bound, indexed by int(bound); with Option1 checked, only the bounds owned by
    // Between are enabled.
    const QStringList texts = {"100", "200", "100", "100", "100"};
    for (Bound bound : allBounds) {
        const bool between = ownerOf(bound) == SizeMode::Between;
        QCOMPARE(form.criterion().box(bound)->text(), texts.at(int(bound)));
        QCOMPARE(form.criterion().box(bound)->isEnabled(), between);
        QCOMPARE(form.criterion().unit(bound)->isEnabled(), between);
        QVERIFY(!form.criterion().unit(bound)->isEditable());
        // The unit lists stay empty until fillUnitLists runs.
        QCOMPARE(form.criterion().unit(bound)->count(), 0);
    }
    QCOMPARE(form.criterionFrame()->title(), QStringLiteral("Search Option"));
}

void MainWindowLayoutTest::listsHaveTheirColumnsAndLook()
{
    BareWindow bare;
    MainWindow &form = bare.window;
    // createColumns gives the views their models. headerText counts columns from 1, while
    // columnWidth counts from 0.
    form.createColumns();
    QCOMPARE(form.folderView()->model(), &form.folderList());
    QCOMPARE(form.resultView()->model(), &form.resultList());
    QCOMPARE(form.folderList().columns(), 1);
    QCOMPARE(form.folderList().headerText(1), QStringLiteral("Folder(s)"));
    QCOMPARE(form.resultList().headerText(1), QStringLiteral("Results"));
    QCOMPARE(form.resultList().headerText(2), QStringLiteral("Size"));
    QCOMPARE(form.folderView()->columnWidth(0), 467);
    QCOMPARE(form.resultView()->columnWidth(0), 367);
    QCOMPARE(form.resultView()->columnWidth(1), 133);
    const QString tip = QStringLiteral(
        "Double-click item to remove it. Move bar to right and out of window to reveal full names.");
    for (QTableView *view : {form.folderView(), form.resultView()}) {
        QCOMPARE(view->toolTip(), tip);
        QVERIFY(view->verticalHeader()->isHidden());
        QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    }
    QCOMPARE(form.folderView()->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(form.resultView()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

// An empty list draws no current row, and so no focus rectangle: the list
// itself must show that it has the focus.
void MainWindowLayoutTest::listWithTheFocusShowsIt()
{
    BareWindow bare;
    MainWindow &form = bare.window;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QColor highlight = form.palette().color(QPalette::Highlight);
    // The pixel at the left edge, halfway down, lies where the focus mark is drawn.
    auto edge = [](QTableView *view) { return view->grab().toImage().pixelColor(0, view->height() / 2); };
    for (QTableView *view : {form.folderView(), form.resultView()}) {
        QCOMPARE(view->model()->rowCount(), 0);
        // The focus is moved away first, so each view's unfocused colour is read fresh.
        form.addFolderButton()->setFocus();
        QTRY_VERIFY(!view->hasFocus());
        const QColor unfocused = edge(view);
        const QRect rows = view->viewport()->geometry();
        QVERIFY(unfocused != highlight);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QCOMPARE(edge(view), highlight);
        // An unchanged viewport geometry shows the mark is drawn inside the frame rather than
        // shrinking the rows.
        QCOMPARE(view->viewport()->geometry(), rows); // the mark takes no room from the rows
    }
}

void MainWindowLayoutTest::fillingUnitListsRaisesNoSelection()
{
    BareWindow bare;
    MainWindow &form = bare.window;
    // Only the Greater-than unit is watched; a fill that changed its current index through the
    // signal would count here.
    QSignalSpy changed(form.greaterThanUnit(), &QComboBox::currentIndexChanged);
    form.fillUnitLists();
    QCOMPARE(changed.count(), 0);
    for (QComboBox *unit : form.criterion().units) {
        // Four units, from Bytes at index 0 to GB at 3.
        QCOMPARE(unit->count(), 4);
        QCOMPARE(unit->itemText(0), QStringLiteral("Bytes"));
        QCOMPARE(unit->itemText(3), QStringLiteral("GB"));
    }
}

void MainWindowLayoutTest::windowIsFixedWhiteWithIcon()
{
    BareWindow bare;
    MainWindow &form = bare.window;
    QCOMPARE(form.size(), QSize(536, 633));
    // Equal minimum and maximum sizes keep the window from being resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    QVERIFY(!MainWindowLayout::applicationIcon().isNull());
    // The icon must also give a real image at 128 pixels, not merely be non-null.
    QVERIFY(!MainWindowLayout::applicationIcon().pixmap(128).isNull());
}

void MainWindowLayoutTest::everyControlHasANameForScreenReaders()
{
    BareWindow bare;
    MainWindow &form = bare.window;
    form.createColumns();
    form.fillUnitLists(); // a unit box that shows an item must still go by its own name
    // Index 2 shows "MB", which the Value checks below expect, while the Name must stay the box's
    // own.
    form.greaterThanUnit()->setCurrentIndex(2);
    const QList<QWidget *> controls = form.findChildren<QWidget *>(QRegularExpression(
        "^(ListView|PushButton|Frame|Option|Text|Combo)\\d+$"));
    // Two lists, ten buttons, one frame, four options, five texts and five combos make 27.
    QCOMPARE(controls.size(), 27);
    QStringList names;
    for (QWidget *control : controls) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY(accessible);
        const QString name = accessible->text(QAccessible::Name);
        // Ruling out double spaces keeps Option1's padded caption out of its name; the check below
        // expects "Between".
        QVERIFY2(!name.isEmpty() && !name.contains(QLatin1String("  ")), qPrintable(control->objectName()));
        QVERIFY2(!names.contains(name), qPrintable(name));
        names << name;
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(form.betweenOption())->text(QAccessible::Name), QStringLiteral("Between"));
    QAccessibleInterface *unit = QAccessible::queryAccessibleInterface(form.greaterThanUnit());
    QCOMPARE(unit->text(QAccessible::Name), QStringLiteral("Greater than bound unit"));
    QCOMPARE(unit->text(QAccessible::Value), QStringLiteral("MB"));
    QVERIFY(unit->textInterface());
    // The text interface must give the shown text, read from 0 to its character count.
    QCOMPARE(unit->textInterface()->text(0, unit->textInterface()->characterCount()), QStringLiteral("MB"));
}

// Every result row has a box a reader can find unticked and tick by its
// action. (That a tick is told to the reader needs the accessibility bus:
// screen_reader_tree.py checks it.)
void MainWindowLayoutTest::resultRowsAreCheckableForScreenReaders()
{
    BareWindow bare;
    MainWindow &form = bare.window;
    for (const char *path : {"/a", "/b"})
        form.resultList().appendRow(path, 1, SizeUnit::Bytes);
    // The accessible table is read after flush, so the rows appended above are in the model it
    // sees.
    form.resultList().flush();
    form.folderList().appendRow("/");
    form.folderList().flush();
    QAccessibleTableInterface *table = QAccessible::queryAccessibleInterface(form.resultView())->tableInterface();
    QVERIFY(table);
    // Table cells count from 0 while checked() on the list counts from 1, so table row 1 is list
    // row 2.
    auto box = [&](int row) { return table->cellAt(row, 0)->state(); };
    QVERIFY(box(0).checkable && !box(0).checked);
    QVERIFY(box(1).checkable && !box(1).checked);
    QVERIFY(!table->cellAt(0, 1)->state().checkable); // the size has no box
    QAccessibleInterface *folders = QAccessible::queryAccessibleInterface(form.folderView());
    QVERIFY(!folders->tableInterface()->cellAt(0, 0)->state().checkable);
    // Folder rows have neither a box nor any action a reader could take.
    QVERIFY(folders->tableInterface()->cellAt(0, 0)->actionInterface()->actionNames().isEmpty());

    table->cellAt(1, 0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(form.resultList().checked(2) && box(1).checked && !box(0).checked);
    // A second toggle unticks the same row.
    table->cellAt(1, 0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(!form.resultList().checked(2) && !box(1).checked);
}

// QTEST_MAIN builds the application and runs every private slot in turn.
QTEST_MAIN(MainWindowLayoutTest)
#include "MainWindowLayoutTest.moc"
