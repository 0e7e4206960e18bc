/*
 * Exercises FailureTrap, which runs numbered statements, conditions and loops given as callables.
 * It turns a thrown Failure or standard exception into one report, shown through the platform
 * services, and lets the surrounding handler carry on. Each test builds a FakePlatformServices,
 * hands it with the fixed Location to a trap, drives the trap, and compares the recorded message
 * requests with texts built by FailureReport::text. The report texts are also checked on their own
 * by the data-driven reportText pair. The local fail helper throws a Failure so each lambda can
 * fail at a chosen point.
 */
#include "base/Failure.h"
#include "base/FailureReport.h"
#include "base/FailureTrap.h"
#include "FakePlatformServices.h"

#include <QtTest>
#include <climits>
#include <stdexcept>

namespace {
// Shared by every trap and by reportFor so expected texts match byte for byte; its trailing space
// is what separates it from the "at line" part in the expected texts.
const QString Location = QStringLiteral("in Pellucine11/7/20137/25/2013.Form1.PushButton8_Click ");

// Builds the text a trap is expected to show for a failure, leaving FailureReport's file and
// support arguments at their defaults.
QString reportFor(const QString &description, int step)
{
    return FailureReport::text(description, Location, step);
}

// Marked noreturn so lambdas declared to return bool or int may end in a call to it without a
// return statement, as the leave, loop head and while tests do.
[[noreturn]] void fail(const char *what)
{
    throw Failure(QString::fromLatin1(what));
}
} // namespace

// Each slot makes its own fake services and trap, so no report carries over between tests.
class FailureTrapTest final : public QObject
{
    Q_OBJECT

private slots:
    void reportText_data();
    void reportText();
    void reportUsesWarningBoxWithItsTitle();
    void failingStatementIsReportedAndHandlerGoesOn();
    void standardExceptionsAreFailuresToo();
    void failingBlockTestEntersTheBlockOnly();
    void failingLeaveTestDoesNotLeave();
    void countedLoopRunsEachPass();
    void failingLoopHeadRunsTheBodyOnce();
    void failingLoopAdvanceGoesOnAfterTheLoop();
    void loopBodyCanLeaveTheLoop();
    void failingWhileTestRunsTheBodyThenStops();
    void failuresGiveOneReportEachInOrder();
    void failureWhileReportingIsNotReportedAgain();
    void fileLine_data();
    void fileLine();
};

// Expected texts are the description, CR LF, the location, "at line" and the step, then the
// screenshot request only when a support address is given, then the file line last when a path is
// passed.
void FailureTrapTest::reportText_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QString>("support");
    QTest::addColumn<QString>("expected");
    const QString support = QStringLiteral("help@dunmarrow.test");
    const QString tail = "\r\rPlease email screenshot of this message to " + support;
    QTest::newRow("plain") << "File not found" << Location << 106 << false << support
                           << "File not found\r\n" + Location + "at line 106" + tail;
    QTest::newRow("empty description starts with the line break")
        << "" << Location << 100 << false << support << "\r\n" + Location + "at line 100" + tail;
    const QString recycle = QStringLiteral("in Pellucine11/7/2013.Form1.PushButton10_Click ");
    QTest::newRow("one-date location") << "Invalid procedure call or argument" << recycle << 128 << false << support
                                       << "Invalid procedure call or argument\r\n" + recycle + "at line 128" + tail;
    QTest::newRow("move adds the file line")
        << "Permission denied" << Location << 130 << true << support
        << "Permission denied\r\n" + Location + "at line 130" + tail + "\r\rFile: /home/u/a b.txt";
    // A build without a support address asks nobody for a screenshot.
    QTest::newRow("no support address: no request")
        << "File not found" << Location << 106 << false << QString() << "File not found\r\n" + Location + "at line 106";
    // Without a support address the file line follows the step directly, still after the two CR
    // separators.
    QTest::newRow("no support address, move: the file line follows the step")
        << "Permission denied" << Location << 130 << true << QString()
        << "Permission denied\r\n" + Location + "at line 130\r\rFile: /home/u/a b.txt";
}

void FailureTrapTest::reportText()
{
    QFETCH(QString, description);
    QFETCH(QString, location);
    QFETCH(int, step);
    QFETCH(bool, withFile);
    QFETCH(QString, support);
    QFETCH(QString, expected);
    const QString path = QStringLiteral("/home/u/a b.txt");
    // A null path pointer leaves the file line out; the path holds a space and is expected to
    // appear unquoted.
    QCOMPARE(FailureReport::text(description, location, step, withFile ? &path : nullptr, support), expected);
}

void FailureTrapTest::reportUsesWarningBoxWithItsTitle()
{
    FakePlatformServices services;
    FailureTrap trap(services, Location);
    // Exactly one request is expected; its kind, title and style are compared as the fake records
    // them.
    trap.step(100, [] { fail("Boom"); });
    QCOMPARE(services.requests.size(), 1);
    const FakePlatformServices::Request &r = services.requests.first();
    QCOMPARE(r.kind, QStringLiteral("message"));
    QCOMPARE(r.title, QStringLiteral("Application Error"));
    QCOMPARE(r.style, 48);
    QCOMPARE(r.text, reportFor(QStringLiteral("Boom"), 100));
}

void FailureTrapTest::failingStatementIsReportedAndHandlerGoesOn()
{
    FakePlatformServices services;
    FailureTrap trap(services, Location);
    QStringList trace;
    QString answer = QStringLiteral("kept");
    // step returns true when the statement finishes and false when it failed and was reported.
    QVERIFY(trap.step(100, [&] { trace << "100"; }));
    // The comma expression throws before the assignment runs, so answer keeps its old value: a
    // failing statement leaves its target untouched.
    QVERIFY(!trap.step(102, [&] { answer = QString::fromLatin1((fail("Path not found"), "")); }));
    // The return value may be ignored; the step still runs after the earlier failure.
    trap.step(104, [&] { trace << "104"; });
    QVERIFY(!trap.step(106, [&] { fail("Last"); })); // the last statement: the handler returns
    QCOMPARE(trace, QStringList({"100", "104"}));
    QCOMPARE(answer, QStringLiteral("kept"));
    QCOMPARE(services.messages(), QStringList({reportFor("Path not found", 102), reportFor("Last", 106)}));
}

void FailureTrapTest::standardExceptionsAreFailuresToo()
{
    FakePlatformServices services;
    FailureTrap trap(services, Location);
    // The what() text of a std::exception becomes the description, just as a Failure's message
    // does.
    trap.step(110, [] { throw std::out_of_range("Index out of bounds"); });
    QCOMPARE(services.messages(), QStringList{reportFor("Index out of bounds", 110)});
}

void FailureTrapTest::failingBlockTestEntersTheBlockOnly()
{
    FakePlatformServices services;
    FailureTrap trap(services, Location);
    QStringList trace;
    // The first pass fails inside the condition and the second returns false normally; a failed
    // condition counts as true, so the block is entered, while the false one takes the else
    // branch. Only the first pass is reported.
    for (const bool throws : {true, false}) {
        if (trap.test(120, [&]() -> bool { if (throws) fail("Type mismatch"); return false; }))
            trace << "block";
        else
            trace << "else";
    }
    QCOMPARE(trace, QStringList({"block", "else"}));
    QCOMPARE(services.messages(), QStringList{reportFor("Type mismatch", 120)});
}

void FailureTrapTest::failingLeaveTestDoesNotLeave()
{
    FakePlatformServices services;
    FailureTrap trap(services, Location);
    QCOMPARE(trap.leaveIf(102, [] { return true; }), true);
    QCOMPARE(trap.leaveIf(104, [] { return false; }), false);
    // A failing leave test counts as false, so the caller stays where it is; the failure is still
    // reported.
    QCOMPARE(trap.leaveIf(106, []() -> bool { fail("Overflow"); }), false);
    QCOMPARE(services.messages(), QStringList{reportFor("Overflow", 106)});
}

void FailureTrapTest::countedLoopRunsEachPass()
{
    FakePlatformServices services;
    FailureTrap trap(services, Location);
    QList<int> seen;
    int i = 0;
    // Arguments read as head step 110, advance step 130, the loop variable, its start 1, the end
    // callable and the body. The body sees 1, 2 and 3, and the variable ends one past the end, at
    // 4.
    trap.countedLoop(110, 130, i, 1, [] { return 3; }, [&] { seen << i; return FailureTrap::Pass::Continue; });
    QCOMPARE(seen, QList<int>({1, 2, 3}));
    QCOMPARE(i, 4);
    // An end of 0 below the start of 1 runs no pass and reports nothing.
    trap.countedLoop(110, 130, i, 1, [] { return 0; }, [&] { seen << -1; return FailureTrap::Pass::Continue; });
    QCOMPARE(seen.size(), 3);
    QVERIFY(services.requests.isEmpty());
}

void FailureTrapTest::failingLoopHeadRunsTheBodyOnce()
{
    FakePlatformServices services;
    FailureTrap trap(services, Location);
    QList<int> seen;
    int i = 9;
    // The end callable throws, the failure is reported at head step 110, and the body then runs
    // once with the variable still 9: the start value 1 was never stored.
    trap.countedLoop(110, 130, i, 1, []() -> int { fail("Object required"); },
                     [&] { seen << i; return FailureTrap::Pass::Continue; });
    QCOMPARE(seen, QList<int>{9});
    QCOMPARE(services.messages(), QStringList{reportFor("Object required", 110)});
}

void FailureTrapTest::failingLoopAdvanceGoesOnAfterTheLoop()
{
    FakePlatformServices services;
    FailureTrap trap(services, Location);
    int passes = 0;
    int i = 0;
    // Start INT_MAX - 1 and end INT_MAX give passes at both values; the next advance would
    // overflow int, so it is reported as Overflow at advance step 130, the variable stays INT_MAX
    // and the loop ends instead of wrapping around.
    trap.countedLoop(110, 130, i, INT_MAX - 1, [] { return INT_MAX; },
                     [&] { ++passes; return FailureTrap::Pass::Continue; });
    QCOMPARE(passes, 2);
    QCOMPARE(i, INT_MAX);
    QCOMPARE(services.messages(), QStringList{reportFor("Overflow", 130)});
}

void FailureTrapTest::loopBodyCanLeaveTheLoop()
{
    FakePlatformServices services;
    FailureTrap trap(services, Location);
    int i = 0;
    // Returning Exit ends the loop at once, without the advance, so the variable stays 4 rather
    // than 5.
    trap.countedLoop(110, 130, i, 1, [] { return 10; },
                     [&] { return i == 4 ? FailureTrap::Pass::Exit : FailureTrap::Pass::Continue; });
    QCOMPARE(i, 4);
}

void FailureTrapTest::failingWhileTestRunsTheBodyThenStops()
{
    FakePlatformServices services;
    FailureTrap trap(services, Location);
    // Tests: pass, fail, pass, false -> body three times.
    QList<int> script{1, -1, 1, 0};
    int bodies = 0;
    // takeFirst consumes one value per test call; a failed test counts as true, which is why the
    // body also runs for the -1 value.
    trap.whileLoop(114, [&]() -> bool {
        const int next = script.takeFirst();
        if (next < 0)
            fail("Device unavailable");
        return next == 1;
    }, [&] { ++bodies; return FailureTrap::Pass::Continue; });
    QCOMPARE(bodies, 3);
    QCOMPARE(services.messages().size(), 1);

    // A test that keeps failing ends the loop after its second report.
    bodies = 0;
    // Reports pile up on the same fake: one from the first loop plus two here make three.
    trap.whileLoop(116, []() -> bool { fail("Stuck"); }, [&] { ++bodies; return FailureTrap::Pass::Continue; });
    QCOMPARE(bodies, 1);
    QCOMPARE(services.messages().size(), 3);
}

void FailureTrapTest::failuresGiveOneReportEachInOrder()
{
    FakePlatformServices services;
    FailureTrap trap(services, Location);
    bool reachedEnd = false;
    trap.step(108, [] { fail("First"); });
    trap.step(110, [] {});
    trap.fail(111, QStringLiteral("Returned, not thrown")); // the same report as a throw's
    // An empty message still yields a report and counts as a failure.
    trap.step(112, [] { fail(""); });
    trap.step(114, [&] { reachedEnd = true; });
    QVERIFY(reachedEnd);
    // failures() counts the three reported failures, including the one passed to fail, and none of
    // the steps that finished.
    QCOMPARE(trap.failures(), 3);
    QCOMPARE(services.messages(),
             QStringList({reportFor("First", 108), reportFor("Returned, not thrown", 111), reportFor("", 112)}));
}

void FailureTrapTest::failureWhileReportingIsNotReportedAgain()
{
    FakePlatformServices services;
    FailureTrap trap(services, Location);
    int during = 0;
    // The callback runs while the trap shows the Outer report: it fails a nested step and then
    // makes the message call itself throw.
    services.duringMessage = [&](const FakePlatformServices::Request &) {
        ++during;
        trap.step(200, [] { fail("Nested"); });
        throw std::runtime_error("box failed");
    };
    // Neither the nested failure nor the throwing message call adds a report, and the trap stays
    // usable afterwards.
    trap.step(100, [] { fail("Outer"); });
    services.duringMessage = nullptr;
    trap.step(102, [] { fail("Later"); });
    // during is 1, so the callback ran only for Outer; it was cleared before Later was reported.
    QCOMPARE(during, 1);
    QCOMPARE(services.messages(), QStringList({reportFor("Outer", 100), reportFor("Later", 102)}));
}

void FailureTrapTest::fileLine_data()
{
    // Rows choose whether the file line source throws and which text the File line must then show.
    QTest::addColumn<bool>("sourceFails");
    QTest::addColumn<QString>("fileLine");
    QTest::newRow("row at the walk position") << false << "/data/big.iso";
    QTest::newRow("no row there") << true << "(unknown: no row at position 7)";
}

void FailureTrapTest::fileLine()
{
    QFETCH(bool, sourceFails);
    QFETCH(QString, fileLine);
    FakePlatformServices services;
    FailureTrap trap(services, Location);
    // The source is asked for the file line when a report is built; a throw from it becomes
    // "(unknown: ", its message and ")" rather than a second report.
    trap.setFileLine([&]() -> QString {
        if (sourceFails)
            fail("no row at position 7");
        return QStringLiteral("/data/big.iso");
    });
    trap.step(124, [] { fail("Permission denied"); });
    // Either way only the single Permission denied message is expected, carrying the File line.
    QCOMPARE(services.messages(), QStringList{FailureReport::text("Permission denied", Location, 124, &fileLine)});
}

// QTEST_GUILESS_MAIN gives a QCoreApplication; no widgets are needed because messages go to the
// fake services.
QTEST_GUILESS_MAIN(FailureTrapTest)
#include "FailureTrapTest.moc"
