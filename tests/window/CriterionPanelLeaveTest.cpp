/*
 * Checks how the criterion panel reacts when focus leaves one of the two Between bound boxes, and
 * the two text helpers that reaction relies on. On a leave, the box that was left is checked with
 * isNumericEntry under the default locale. A bad entry brings the "Must be numeric entry." message
 * and sends focus back. A good one is compared with the other bound through leadingNumber and may
 * be copied over it, so lower never ends above upper. Focus lost to a message box, to another
 * window or to disabling must not count as a leave.
 */
#include "engine/BoundValue.h"
#include "window/CriterionPanel.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// Lets Bound serve as a QTest data column type and be read back with QFETCH.
Q_DECLARE_METATYPE(Bound)

class CriterionPanelLeaveTest final : public QObject
{
    Q_OBJECT

private slots:
    // leavingBoundBox sets the default locale for each row; resetting it after every test function
    // keeps a German row from changing how later tests read numbers.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void leavingBoundBox_data();
    void leavingBoundBox();
    void focusGoingToMessageBoxIsNoLeave();
    void twoBadBoundsNeverLoop();
    void switchingToAnotherWindowIsNoLeave();
    void boxSwitchedOffByCriterionIsNotChecked();
    void numericTest_data();
    void numericTest();
    void leadingNumberValue_data();
    void leadingNumberValue();
};

namespace {

const QString mustBeNumeric = QStringLiteral("Must be numeric entry.");

// A shown, active window whose panel holds the first-run values: Text1 "100", Text2 "200" and
// Option1 (Between) on, so both bound boxes are enabled.
struct Window : BareWindow
{
    FakePlatformServices &platform = services;
    MainWindow &form = window;
    CriterionPanel &panel = window.criterionPanel();

    Window()
    {
        form.fillUnitLists();
        CriterionPanel::Saved saved;
        saved.texts = {"100", "200", "100", "100", "100"};
        saved.options = {true, false, false, false};
        panel.restore(saved);
        form.show();
        form.activateWindow();
    }
};

// Another top-level window, standing for a message box or another program.
struct OtherWindow
{
    QWidget window;
    QLineEdit *edit = new QLineEdit(&window);
    // A failing QVERIFY inside this void helper only returns from the helper; the calling test
    // goes on.
    void takeFocus()
    {
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
    }
};

} // namespace

// Each row sets both Between texts, leaves one box and gives the texts expected afterwards. In
// "letters above read as 0", Text1 holding 5 is left while Text2 "abc" reads as 0, so Text2
// becomes "5" with no message, since only the box that was left is checked. In "German decimal
// comma", Text2 "2,5" reads as 2, below 3, so Text1 takes the text "2,5" unchanged; copied texts
// keep their blanks, as " -3 " shows.
void CriterionPanelLeaveTest::leavingBoundBox_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<Bound>("box");
    constexpr Bound lower = Bound::BetweenLower;
    constexpr Bound upper = Bound::BetweenUpper;
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("after1");
    QTest::addColumn<QString>("after2");
    QTest::addColumn<bool>("message");
    QTest::newRow("lower over upper raises upper") << "en_US" << lower << "500" << "200" << "500" << "500" << false;
    QTest::newRow("upper under lower lowers lower") << "en_US" << upper << "500" << "200" << "200" << "200" << false;
    QTest::newRow("in order stays") << "en_US" << lower << "1" << "500" << "1" << "500" << false;
    // "1,000" passes the locale check, but leadingNumber stops at the comma and reads 1, below
    // 200, so nothing is copied.
    QTest::newRow("grouped 1,000 reads as 1") << "en_US" << lower << "1,000" << "200" << "1,000" << "200" << false;
    QTest::newRow("grouped 1.000 in German") << "de_DE" << lower << "1.000" << "200" << "1.000" << "200" << false;
    QTest::newRow("German decimal comma") << "de_DE" << upper << "3" << "2,5" << "2,5" << "2,5" << false;
    QTest::newRow("exponent 2e3") << "en_US" << lower << "2e3" << "500" << "2e3" << "2e3" << false;
    QTest::newRow("letters above read as 0") << "en_US" << lower << "5" << "abc" << "5" << "5" << false;
    QTest::newRow("blanks and sign") << "en_US" << lower << " -3 " << "-5" << " -3 " << " -3 " << false;
    QTest::newRow("letters") << "en_US" << lower << "abc" << "200" << "abc" << "200" << true;
    QTest::newRow("empty lower") << "en_US" << lower << "" << "200" << "" << "200" << true;
    QTest::newRow("empty upper") << "en_US" << upper << "100" << "" << "100" << "" << true;
    QTest::newRow("not a number word") << "en_US" << lower << "nan" << "200" << "nan" << "200" << true;
    // In de_DE the dot groups thousands, so "1.5" fails the check and the message comes instead of
    // any copy.
    QTest::newRow("misplaced group in German") << "de_DE" << upper << "1" << "1.5" << "1" << "1.5" << true;
}

void CriterionPanelLeaveTest::leavingBoundBox()
{
    QFETCH(QString, locale);
    QFETCH(Bound, box);
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(QString, after1);
    QFETCH(QString, after2);
    QFETCH(bool, message);
    QLocale::setDefault(QLocale(locale));
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    w.form.betweenLowerBox()->setText(text1);
    w.form.betweenUpperBox()->setText(text2);
    // Focus first enters the box under test; moving it on to the add-folder button is the leave.
    w.form.criterion().box(box)->setFocus();
    w.form.addFolderButton()->setFocus();
    QCOMPARE(w.form.betweenLowerBox()->text(), after1);
    QCOMPARE(w.form.betweenUpperBox()->text(), after2);
    // The store must hold the texts after any copy, not the ones typed.
    QCOMPARE(w.settings.values.value("Text1"), after1);
    QCOMPARE(w.settings.values.value("Text2"), after2);
    if (message) {
        QCOMPARE(w.platform.messages(), QStringList{mustBeNumeric});
        // The first "message" request carries the style and title the panel passed.
        const auto shown = w.platform.of(QStringLiteral("message")).first();
        QCOMPARE(shown.style, 48);
        QCOMPARE(shown.title, QStringLiteral("Dunmarrow"));
        QCOMPARE(QApplication::focusWidget(), w.form.criterion().box(box));
    } else {
        QVERIFY(w.platform.messages().isEmpty());
        QCOMPARE(QApplication::focusWidget(), w.form.addFolderButton());
    }
}

// While the message is up, the fake moves focus to another top-level window. That loss of focus is
// not checked again, so once the form is active again there is still one message and focus is on
// Text1.
void CriterionPanelLeaveTest::focusGoingToMessageBoxIsNoLeave()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    OtherWindow box;
    w.platform.duringMessage = [&](const FakePlatformServices::Request &) { box.takeFocus(); };
    w.form.betweenLowerBox()->setText(QStringLiteral("abc"));
    w.form.betweenLowerBox()->setFocus();
    w.form.betweenUpperBox()->setFocus();
    // The message box closes and the window gets the focus back.
    box.window.hide();
    w.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QCOMPARE(w.platform.messages(), QStringList{mustBeNumeric});
    QCOMPARE(QApplication::focusWidget(), w.form.betweenLowerBox());
}

// Leaving Text1 "abc" for Text2 "xyz" shows the message and hands focus back to Text1, which takes
// it from Text2; that move is the panel's own, so Text2 is not checked and nothing bounces back
// and forth.
void CriterionPanelLeaveTest::twoBadBoundsNeverLoop()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    w.form.betweenLowerBox()->setText(QStringLiteral("abc"));
    w.form.betweenUpperBox()->setText(QStringLiteral("xyz"));
    w.form.betweenLowerBox()->setFocus();
    w.form.betweenUpperBox()->setFocus();
    // Handing the focus back to Text1 leaves Text2, but only the user's move counts.
    QCOMPARE(w.platform.messages().size(), 1);
    QCOMPARE(QApplication::focusWidget(), w.form.betweenLowerBox());
}

void CriterionPanelLeaveTest::switchingToAnotherWindowIsNoLeave()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    w.form.betweenLowerBox()->setText(QStringLiteral("abc"));
    w.form.betweenLowerBox()->setFocus();
    OtherWindow other;
    other.takeFocus();
    w.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QVERIFY(w.platform.messages().isEmpty());
    QCOMPARE(QApplication::focusWidget(), w.form.betweenLowerBox());
}

// Less than disables Text1 while it has focus and a bad entry; a disabled box is not checked, so
// no message appears and the bad text stays stored.
void CriterionPanelLeaveTest::boxSwitchedOffByCriterionIsNotChecked()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    w.form.betweenLowerBox()->setText(QStringLiteral("abc"));
    w.form.betweenLowerBox()->setFocus();
    w.form.lessThanOption()->click(); // disables Text1, which gives its focus away
    QVERIFY(!w.form.betweenLowerBox()->hasFocus());
    QVERIFY(w.platform.messages().isEmpty());
    QCOMPARE(w.settings.values.value("Text1"), QStringLiteral("abc"));
}

// The rows expect the whole text to count: blanks around, a sign, grouping and an exponent pass,
// while empty text, letters after digits, "inf" and a value too large for a double do not.
void CriterionPanelLeaveTest::numericTest_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("plain") << "en_US" << "12" << true;
    QTest::newRow("blanks around") << "en_US" << "  12  " << true;
    QTest::newRow("signs") << "en_US" << "-1.5" << true;
    QTest::newRow("plus") << "en_US" << "+3" << true;
    QTest::newRow("grouping") << "en_US" << "1,000" << true;
    QTest::newRow("exponent") << "en_US" << "2e3" << true;
    QTest::newRow("German decimal") << "de_DE" << "2,5" << true;
    QTest::newRow("empty") << "en_US" << "" << false;
    QTest::newRow("blanks only") << "en_US" << "   " << false;
    QTest::newRow("letters") << "en_US" << "abc" << false;
    QTest::newRow("trailing letters") << "en_US" << "12abc" << false;
    QTest::newRow("infinity") << "en_US" << "inf" << false;
    QTest::newRow("overflow") << "en_US" << "1e999" << false;
}

void CriterionPanelLeaveTest::numericTest()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QCOMPARE(isNumericEntry(text, QLocale(locale)), numeric);
}

// The rows expect a locale-free reading of the number at the start: blanks anywhere are skipped ("
// 1 2\t3\n" gives 123), a second point or a comma ends it ("1.2.3" gives 1.2), a bare "e" is
// dropped, no digits give 0, and out-of-range exponents give infinity or 0.
void CriterionPanelLeaveTest::leadingNumberValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << "500" << 500.0;
    QTest::newRow("group stops") << "1,000" << 1.0;
    QTest::newRow("exponent") << "2e3" << 2000.0;
    QTest::newRow("exponent sign") << "25E-1" << 2.5;
    QTest::newRow("bare exponent") << "7e" << 7.0;
    QTest::newRow("blanks inside") << " 1 2\t3\n" << 123.0;
    QTest::newRow("sign") << "- 4.5" << -4.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("trailing point") << "5." << 5.0;
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("digits then letters") << "12MB" << 12.0;
    QTest::newRow("German comma stops") << "2,5" << 2.0;
    QTest::newRow("overflow") << "1e999" << qInf();
    QTest::newRow("negative overflow") << "-1e999" << -qInf();
    QTest::newRow("underflow") << "1e-999" << 0.0;
}

void CriterionPanelLeaveTest::leadingNumberValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(leadingNumber(text), value);
}

QTEST_MAIN(CriterionPanelLeaveTest)
#include "CriterionPanelLeaveTest.moc"
