/*
 * Checks that CriterionPanel::restore and later user actions write each panel value to the
 * settings store at once and in a fixed key order, and that the chosen criterion decides which
 * bound and unit boxes are enabled. Window is a filled but unrestored form, so each test calls
 * restore itself; enabledBoxes and optionWrites turn the form and the expected writes into
 * comparable lists. Damaged input is covered too: no option on, two options on, and unit indexes
 * outside the list. criterionFollowsThePanel checks that criterion() reflects the current mode,
 * texts and matching unit after each change.
 */
#include "window/CriterionPanel.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

using Writes = QList<QPair<QString, QString>>;

class CriterionPanelTest final : public QObject
{
    Q_OBJECT

private slots:
    void firstRunRestoreWritesEveryDefault();
    void choosingCriterionEnablesItsBoxesAndWritesOptions_data();
    void choosingCriterionEnablesItsBoxesAndWritesOptions();
    void typingAndPickingUnitWriteAtOnce();
    void storedValuesComeBackOnNextStart();
    void restoringShownValuesStillWrites();
    void restoreWithNoOptionSelectsBetween();
    void restoreRejectsIndexOutsideUnitList();
    void criterionFollowsThePanel();

private:
    static CriterionPanel::Saved defaults();
};

namespace {

// A window as start-up leaves it before the panel is restored.
struct Window : BareWindow
{
    FakePlatformServices &platform = services;
    MainWindow &form = window;
    CriterionPanel &panel = window.criterionPanel();
    Window() { form.fillUnitLists(); }
};

// The numbers (1 to 5, as in the keys "Text1" ... "Text5") of the enabled bound boxes.
QList<int> enabledBoxes(MainWindow &form)
{
    QList<int> out;
    for (Bound bound : allBounds) {
        // Bound's value plus one gives the number used in the keys, so allBounds must run in Text1
        // to Text5 order.
        const int n = int(bound) + 1;
        if (form.criterion().box(bound)->isEnabled() != form.criterion().unit(bound)->isEnabled())
            return {-n}; // a bound box and its unit box disagree
        if (form.criterion().box(bound)->isEnabled())
            out.append(n);
    }
    return out;
}

// The four writes in key order, e.g. (false, true, false, false) gives Option1 "False", Option2
// "True", Option3 "False", Option4 "False".
Writes optionWrites(bool o1, bool o2, bool o3, bool o4)
{
    auto b = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    return {{"Option1", b(o1)}, {"Option2", b(o2)}, {"Option3", b(o3)}, {"Option4", b(o4)}};
}

} // namespace

// unitIndex keeps whatever Saved starts with, which the first test shows writing "0" to every
// Combo key.
CriterionPanel::Saved CriterionPanelTest::defaults()
{
    CriterionPanel::Saved saved;
    saved.texts = {"100", "200", "100", "100", "100"};
    saved.options = {true, false, false, false};
    return saved;
}

void CriterionPanelTest::firstRunRestoreWritesEveryDefault()
{
    Window w;
    QVERIFY(w.settings.writes.isEmpty());
    w.panel.restore(defaults());
    // Writes come as the five Combo keys, the five Text keys, then the four Option keys: 14 in
    // all.
    Writes expected = {{"Combo1", "0"}, {"Combo2", "0"}, {"Combo3", "0"}, {"Combo4", "0"}, {"Combo5", "0"},
                       {"Text1", "100"}, {"Text2", "200"}, {"Text3", "100"}, {"Text4", "100"}, {"Text5", "100"}};
    expected += optionWrites(true, false, false, false);
    QCOMPARE(w.settings.writes, expected);
    QCOMPARE(enabledBoxes(w.form), QList<int>({1, 2}));
}

void CriterionPanelTest::choosingCriterionEnablesItsBoxesAndWritesOptions_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QList<int>>("enabled");
    QTest::newRow("Between") << 1 << QList<int>{1, 2};
    QTest::newRow("Greater than") << 2 << QList<int>{3};
    QTest::newRow("Less than") << 3 << QList<int>{4};
    QTest::newRow("Equal to") << 4 << QList<int>{5};
}

void CriterionPanelTest::choosingCriterionEnablesItsBoxesAndWritesOptions()
{
    QFETCH(int, option);
    QFETCH(QList<int>, enabled);
    Window w;
    CriterionPanel::Saved saved = defaults();
    // Less than is restored first so that clicking any other option changes the mode; the Less
    // than row clicks the option already selected.
    saved.options = {false, false, true, false}; // start from another criterion than any chosen below but one
    w.panel.restore(saved);
    w.settings.writes.clear();
    // panelModes counts from 0 while the rows number options from 1.
    w.form.criterion().option(panelModes[option - 1])->click();
    QCOMPARE(enabledBoxes(w.form), enabled);
    if (option == 3) {
        QVERIFY(w.settings.writes.isEmpty()); // clicking the selected one changes nothing
        return;
    }
    QCOMPARE(w.settings.writes, optionWrites(option == 1, option == 2, option == 3, option == 4));
}

void CriterionPanelTest::typingAndPickingUnitWriteAtOnce()
{
    Window w;
    w.panel.restore(defaults());
    w.form.greaterThanOption()->click();
    w.settings.writes.clear();
    // clear() and each typed key write Text3 at once, so typing "2.5" gives "", "2", "2.", "2.5",
    // and the unit pick then adds Combo3 "2".
    w.form.greaterThanBox()->clear();
    QTest::keyClicks(w.form.greaterThanBox(), QStringLiteral("2.5"));
    w.form.greaterThanUnit()->setCurrentIndex(2);
    const Writes expected = {{"Text3", ""}, {"Text3", "2"}, {"Text3", "2."}, {"Text3", "2.5"}, {"Combo3", "2"}};
    QCOMPARE(w.settings.writes, expected);
    QCOMPARE(w.settings.values.value("Text3"), QStringLiteral("2.5"));
}

void CriterionPanelTest::storedValuesComeBackOnNextStart()
{
    Window first;
    first.panel.restore(defaults());
    first.form.equalToOption()->click();
    first.form.greaterThanBox()->setText(QStringLiteral("2.5"));
    first.form.greaterThanUnit()->setCurrentIndex(2);
    first.form.equalToBox()->setText(QStringLiteral("abc"));

    // The next start reads the store as start-up does.
    const auto &v = first.settings.values;
    // Only the store's strings carry over: Combo texts become numbers, Text texts stay as they
    // are, and an Option counts as on only when it reads exactly "True".
    CriterionPanel::Saved saved;
    for (int n = 1; n <= 5; ++n) {
        saved.unitIndex[n - 1] = v.value(QStringLiteral("Combo%1").arg(n)).toInt();
        saved.texts[n - 1] = v.value(QStringLiteral("Text%1").arg(n));
    }
    for (int n = 1; n <= 4; ++n)
        saved.options[n - 1] = v.value(QStringLiteral("Option%1").arg(n)) == QLatin1String("True");
    QCOMPARE(saved.options, (std::array<bool, 4>{false, false, false, true}));

    Window next;
    next.panel.restore(saved);
    QCOMPARE(enabledBoxes(next.form), QList<int>{5});
    QVERIFY(next.form.equalToOption()->isChecked());
    QCOMPARE(next.form.greaterThanBox()->text(), QStringLiteral("2.5"));
    QCOMPARE(next.form.greaterThanUnit()->currentText(), QStringLiteral("MB"));
    QCOMPARE(next.form.equalToBox()->text(), QStringLiteral("abc"));
    // Restoring what was stored writes the same values back, so both stores end equal.
    QCOMPARE(next.settings.values, first.settings.values);
}

void CriterionPanelTest::restoringShownValuesStillWrites()
{
    // The window shows Option1, "100"/"200" and, once filled, index 0 already:
    // Qt raises no signal for any of these, the restore must write them anyway.
    Window w;
    w.panel.restore(defaults());
    // restore writes even the values the widgets already show, where Qt sends no change signal, so
    // all 14 keys are written.
    QCOMPARE(w.settings.writes.size(), 14);
    QCOMPARE(w.settings.values.value("Option1"), QStringLiteral("True"));
    QCOMPARE(w.settings.values.value("Combo1"), QStringLiteral("0"));
    QCOMPARE(w.settings.values.value("Text2"), QStringLiteral("200"));

    // A second option already on after the first restore: each value written once.
    CriterionPanel::Saved saved = defaults();
    saved.options = {true, false, false, true};
    w.settings.writes.clear();
    w.panel.restore(saved);
    QVERIFY(w.form.equalToOption()->isChecked());
    QVERIFY(!w.form.betweenOption()->isChecked());
    QCOMPARE(enabledBoxes(w.form), QList<int>{5});
    // mid(10) skips the Combo and Text writes; Option1 is applied first and Option4 after, each
    // writing all four options, so the later option wins and Equal to ends selected.
    QCOMPARE(w.settings.writes.mid(10), optionWrites(true, false, false, false) + optionWrites(false, false, false, true));
}

void CriterionPanelTest::restoreWithNoOptionSelectsBetween()
{
    Window w;
    CriterionPanel::Saved saved = defaults();
    saved.options = {false, false, false, false};
    w.panel.restore(saved); // only a damaged store says so: it starts as on a first run
    for (SizeMode mode : panelModes)
        QCOMPARE(w.form.criterion().option(mode)->isChecked(), mode == SizeMode::Between);
    QCOMPARE(enabledBoxes(w.form), QList<int>({1, 2}));
    // With no option on, Between is chosen and written, just as on a first run.
    QCOMPARE(w.settings.writes.mid(10), optionWrites(true, false, false, false));
    QCOMPARE(w.panel.criterion().mode, SizeMode::Between);
}

void CriterionPanelTest::restoreRejectsIndexOutsideUnitList()
{
    Window w;
    CriterionPanel::Saved saved = defaults();
    // Index 3 shows GB and 1 shows KB, while -1, 4 and 70 all fall back to the first entry, Bytes;
    // each Combo key then holds the index actually shown, not the one given.
    saved.unitIndex = {3, 4, -1, 1, 70};
    w.panel.restore(saved);
    const QStringList shown = {"GB", "Bytes", "Bytes", "KB", "Bytes"};
    for (int n = 1; n <= 5; ++n) {
        QCOMPARE(w.form.criterion().units[n - 1]->currentText(), shown.at(n - 1));
        QCOMPARE(w.settings.values.value(QStringLiteral("Combo%1").arg(n)),
                 QString::number(w.form.criterion().units[n - 1]->currentIndex()));
    }
}

void CriterionPanelTest::criterionFollowsThePanel()
{
    Window w;
    CriterionPanel::Saved saved = defaults();
    // Between takes its unit from Combo1, index 1 (KB); Combo2 sits next to the upper box and does
    // not enter the criterion.
    saved.unitIndex = {1, 3, 2, 0, 3};
    w.panel.restore(saved);
    const SizeCriterion &between = w.panel.criterion();
    QCOMPARE(between.mode, SizeMode::Between);
    QCOMPARE(between.unitText, QStringLiteral("KB")); // Combo2's "GB" plays no part
    QCOMPARE(between.boundText, QStringLiteral("100"));
    QCOMPARE(between.upperText, QStringLiteral("200"));

    w.form.betweenUpperBox()->setText(QStringLiteral("300"));
    QCOMPARE(w.panel.criterion().upperText, QStringLiteral("300"));
    w.form.betweenLowerUnit()->setCurrentIndex(2);
    QCOMPARE(w.panel.criterion().unitText, QStringLiteral("MB"));

    // Greater than uses Text3 and Combo3, restored at index 2 (MB), and leaves upperText empty.
    w.form.greaterThanOption()->click();
    w.form.greaterThanBox()->setText(QStringLiteral("7"));
    QCOMPARE(w.panel.criterion().mode, SizeMode::GreaterThan);
    QCOMPARE(w.panel.criterion().unitText, QStringLiteral("MB"));
    QCOMPARE(w.panel.criterion().boundText, QStringLiteral("7"));
    QVERIFY(w.panel.criterion().upperText.isEmpty());

    // Equal to reads Combo5, restored at index 3 (GB).
    w.form.equalToOption()->click();
    QCOMPARE(w.panel.criterion().mode, SizeMode::EqualTo);
    QCOMPARE(w.panel.criterion().unitText, QStringLiteral("GB"));
}

QTEST_MAIN(CriterionPanelTest)
#include "CriterionPanelTest.moc"
