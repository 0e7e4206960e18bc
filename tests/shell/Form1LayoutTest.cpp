/*
 * Tests the main window Form1 against its drawn layout: each numbered control's position and size,
 * captions that fit, tab order, fonts and initial state. It also checks list columns, window size
 * and colour, and accessible names. Each test builds a fresh Form1 on the shared
 * FakePlatformServices and finds controls by objectName or through Form1's accessors. Geometry is
 * given in twips and converted at 15 twips per pixel. Some checks need createColumns or
 * fillUnitLists called first, since the lists and unit boxes start empty.
 */
#include "FakePlatformServices.h"
#include "results/ReportListModel.h"
#include "shell/Form1.h"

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

class Form1LayoutTest final : public QObject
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
    void fillingUnitListsRaisesNoSelection();
    void windowIsFixedWhiteWithIcon();
    void everyControlHasANameForScreenReaders();

private:
    FakePlatformServices m_platform;
};

// Left, top, width and height in twips, as the layout was drawn; inside Frame1 relative to it.
void Form1LayoutTest::controlSitsAtItsPlace_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The data tag is the control's objectName, which the test uses to find it.
    auto row = [](const char *name, int l, int t, int w, int h) { QTest::newRow(name) << l << t << w << h; };
    row("ListView1", 120, 120, 7800, 1695);
    row("PushButton3", 120, 1920, 7800, 405);
    // Frame1 at 120, 2400 twips lands at 8, 160 pixels; the Option, Text and Combo rows that
    // follow are placed relative to it.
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

void Form1LayoutTest::controlSitsAtItsPlace()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(int, height);
    Form1 form(m_platform);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    auto *control = form.findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    // At 15 twips per pixel with rounding, PushButton1's top of 4940 twips is 329.33, so 329
    // pixels.
    const auto px = [](int twips) { return qRound(twips / 15.0); };
    QCOMPARE(control->geometry(), QRect(px(left), px(top), px(width), px(height)));
    // Option, Text and Combo controls must be children of Frame1 and everything else of the form;
    // Frame1 itself matches none of these prefixes.
    const bool inFrame = name.startsWith(QLatin1String("Option")) || name.startsWith(QLatin1String("Text"))
        || name.startsWith(QLatin1String("Combo"));
    QCOMPARE(control->parentWidget(), inFrame ? static_cast<QWidget *>(form.frame1()) : &form);
}

void Form1LayoutTest::captionsStandAsDesigned_data()
{
    QTest::addColumn<QString>("caption");
    // The 55 blanks push and past Text1 and Combo1, which lie over Option1's row.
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

void Form1LayoutTest::captionsStandAsDesigned()
{
    QFETCH(QString, caption);
    Form1 form(m_platform);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    auto *button = form.findChild<QAbstractButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    // No caption may be cut off by its control.
    const int room = button->width() - (name.startsWith(QLatin1String("Option")) ? 20 : 8);
    QVERIFY2(button->fontMetrics().horizontalAdvance(caption) <= room, qPrintable(name));
    // PushButton has 10 characters, so PushButton17 gives 17; the number is compared only for push
    // buttons.
    const int number = name.mid(10).toInt();
    if (name.startsWith(QLatin1String("PushButton")))
        QCOMPARE(form.pushButton(number), button);
}

void Form1LayoutTest::andStandsBetweenCombo1AndText2()
{
    Form1 form(m_platform);
    QRadioButton *option1 = form.option(1);
    QStyleOptionButton style;
    style.initFrom(option1);
    style.text = option1->text();
    // The contents rectangle gives where the caption text starts inside Option1.
    const QRect contents = option1->style()->subElementRect(QStyle::SE_RadioButtonContents, &style, option1);
    const QFontMetricsF metrics(option1->font());
    const QString caption = option1->text();
    // and is the last 3 characters of the caption, so its left edge is the advance of everything
    // before them.
    const qreal andLeft = option1->x() + contents.x() + metrics.horizontalAdvance(caption.chopped(3));
    const qreal andRight = option1->x() + contents.x() + metrics.horizontalAdvance(caption);
    // QRect::right is one less than x plus width, hence the +1.
    QVERIFY2(andLeft >= form.combo(1)->geometry().right() + 1, qPrintable(QString::number(andLeft)));
    QVERIFY2(andRight <= form.text(2)->x(), qPrintable(QString::number(andRight)));
    QVERIFY(andRight <= option1->geometry().right() + 1);
    // Option1 lies beneath the boxes of its row, so they stay reachable.
    const QObjectList stack = form.frame1()->children();
    QVERIFY(stack.indexOf(option1) < stack.indexOf(form.text(1)));
    QVERIFY(stack.indexOf(option1) < stack.indexOf(form.combo(1)));
}

void Form1LayoutTest::tabOrderFollowsTheTable()
{
    Form1 form(m_platform);
    const QStringList expected = {
        "ListView1", "ListView2", "PushButton3", "PushButton1", "PushButton2", "PushButton6", "PushButton17",
        "PushButton11", "Combo1", "Option1", "Text1", "Text2", "Combo2", "Option2", "Text3", "Combo3",
        "Option3", "Text4", "Combo4", "Option4", "Text5", "Combo5", "PushButton4", "PushButton5",
        "PushButton10", "PushButton8"};
    QStringList chain;
    // The walk goes once round the focus ring from ListView1, skipping unnamed inner widgets and
    // keeping each name at its first visit.
    QWidget *w = form.listView1();
    do {
        if (expected.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain.append(w->objectName());
        w = w->nextInFocusChain();
    } while (w != form.listView1());
    QCOMPARE(chain, expected);
}

void Form1LayoutTest::fontsAreArialBold()
{
    Form1 form(m_platform);
    // The unit boxes are filled first so their items can be measured below.
    form.fillUnitLists();
    QList<QWidget *> windowFont = {&form, form.listView1(), form.listView2(), form.text(3), form.option(1)};
    for (int n = 1; n <= 5; ++n)
        windowFont << form.combo(n);
    for (QWidget *w : windowFont) {
        QCOMPARE(w->font().family(), QStringLiteral("Arial"));
        QCOMPARE(w->font().pointSizeF(), 9.0);
        QVERIFY2(w->font().bold(), qPrintable(w->objectName()));
    }
    // Each unit shows whole in its box, bold as it is.
    QComboBox *unitBox = form.combo(1);
    QStyleOptionComboBox box;
    box.initFrom(unitBox);
    // Each unit text, measured in the box's bold font, must fit the edit field rather than the
    // whole box with its arrow.
    const QRect field = unitBox->style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, unitBox);
    for (int i = 0; i < unitBox->count(); ++i)
        QVERIFY2(unitBox->fontMetrics().horizontalAdvance(unitBox->itemText(i)) <= field.width(),
                 qPrintable(unitBox->itemText(i)));
    for (int n : {1, 2, 3, 4, 5, 6, 8, 10, 11, 17}) {
        QCOMPARE(form.pushButton(n)->font().family(), QStringLiteral("Arial"));
        QCOMPARE(form.pushButton(n)->font().pointSizeF(), 11.25);
        QVERIFY(form.pushButton(n)->font().bold());
    }
    // fonts-liberation stands in for Arial with the same metrics.
    QCOMPARE(QFontInfo(form.font()).family(), QStringLiteral("Liberation Sans"));
}

void Form1LayoutTest::designTimeStateIsOption1s()
{
    Form1 form(m_platform);
    // Option1 is selected, only Text1, Combo1, Text2 and Combo2 are enabled, Text2 starts at 200
    // and the rest at 100, and every unit box is empty until fillUnitLists.
    QVERIFY(form.option(1)->isChecked());
    const QStringList texts = {"100", "200", "100", "100", "100"};
    for (int n = 1; n <= 5; ++n) {
        QCOMPARE(form.text(n)->text(), texts.at(n - 1));
        QCOMPARE(form.text(n)->isEnabled(), n <= 2);
        QCOMPARE(form.combo(n)->isEnabled(), n <= 2);
        QVERIFY(!form.combo(n)->isEditable());
        QCOMPARE(form.combo(n)->count(), 0);
    }
    QCOMPARE(form.frame1()->title(), QStringLiteral("Search Option"));
}

void Form1LayoutTest::listsHaveTheirColumnsAndLook()
{
    Form1 form(m_platform);
    // createColumns sets the headers; headerText counts columns from 1 while columnWidth counts
    // from 0.
    form.createColumns();
    QCOMPARE(form.listView1()->model(), &form.folderList());
    QCOMPARE(form.listView2()->model(), &form.resultList());
    QCOMPARE(form.folderList().columns(), 1);
    QCOMPARE(form.folderList().headerText(1), QStringLiteral("Folder(s)"));
    QCOMPARE(form.resultList().headerText(1), QStringLiteral("Results"));
    QCOMPARE(form.resultList().headerText(2), QStringLiteral("Size"));
    QCOMPARE(form.listView1()->columnWidth(0), 467);
    // The two result columns take 367 and 133 pixels, 500 in all.
    QCOMPARE(form.listView2()->columnWidth(0), 367);
    QCOMPARE(form.listView2()->columnWidth(1), 133);
    const QString tip = QStringLiteral(
        "Double-click item to remove it. Move bar to right and out of window to reveal full names.");
    for (QTableView *view : {form.listView1(), form.listView2()}) {
        QCOMPARE(view->toolTip(), tip);
        QVERIFY(view->verticalHeader()->isHidden());
        QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    }
    QCOMPARE(form.listView1()->selectionMode(), QAbstractItemView::SingleSelection);
    // The folder list takes one row at a time, the result list several.
    QCOMPARE(form.listView2()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

void Form1LayoutTest::fillingUnitListsRaisesNoSelection()
{
    Form1 form(m_platform);
    // Only Combo3 is watched; filling must leave its currentIndexChanged signal silent.
    QSignalSpy changed(form.combo(3), &QComboBox::currentIndexChanged);
    form.fillUnitLists();
    QCOMPARE(changed.count(), 0);
    for (int n = 1; n <= 5; ++n) {
        // Each box gets four units, Bytes first and GB last.
        QCOMPARE(form.combo(n)->count(), 4);
        QCOMPARE(form.combo(n)->itemText(0), QStringLiteral("Bytes"));
        QCOMPARE(form.combo(n)->itemText(3), QStringLiteral("GB"));
    }
}

void Form1LayoutTest::windowIsFixedWhiteWithIcon()
{
    Form1 form(m_platform);
    QCOMPARE(form.size(), QSize(536, 633));
    // Equal minimum and maximum sizes make the window fixed.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    QVERIFY(!Form1::applicationIcon().isNull());
    QVERIFY(!Form1::applicationIcon().pixmap(128).isNull());
}

void Form1LayoutTest::everyControlHasANameForScreenReaders()
{
    Form1 form(m_platform);
    form.createColumns();
    // The anchored pattern takes only the named controls, not Qt's inner children; 27 matches the
    // controls in the geometry table.
    const QList<QWidget *> controls = form.findChildren<QWidget *>(QRegularExpression(
        "^(ListView|PushButton|Frame|Option|Text|Combo)\\d+$"));
    QCOMPARE(controls.size(), 27);
    QStringList names;
    for (QWidget *control : controls) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY(accessible);
        const QString name = accessible->text(QAccessible::Name);
        // A double blank is refused, so Option1's padded caption cannot serve as its name as it
        // stands.
        QVERIFY2(!name.isEmpty() && !name.contains(QLatin1String("  ")), qPrintable(control->objectName()));
        QVERIFY2(!names.contains(name), qPrintable(name));
        names << name;
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(form.option(1))->text(QAccessible::Name), QStringLiteral("Between"));
}

// Unlike the other suites here, QTEST_MAIN creates a QApplication, which widgets need.
QTEST_MAIN(Form1LayoutTest)
#include "Form1LayoutTest.moc"
