/*
 * Checks the window's pointer value. A mouse move over a control sets the value by a rule that
 * depends on the control, each value is shown as a cursor shape through the platform services, and
 * a value that does not change is not shown again. Each test builds a BareWindow, sets a starting
 * value with setMousePointer, and sends events straight to widgets. It then reads mousePointer()
 * or the fake's "pointer" records.
 */
#include "WindowFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

class PointerRuleTest final : public QObject
{
    Q_OBJECT

private slots:
    void moveSetsPointerValue_data();
    void moveSetsPointerValue();
    void valueShowsItsShape_data();
    void valueShowsItsShape();
    void unchangedValueIsNotShownAgain();
};

namespace {

// A pointer move with no button held, delivered as the window system would.
void moveOver(QWidget *widget)
{
    // The move lands at the widget's centre, with the global point mapped from it so that both
    // positions agree.
    const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// The two lists are reached through their viewports, the form is returned as itself, and any other
// control is found by its object name.
QWidget *control(MainWindow &form, const QString &name)
{
    if (name == QLatin1String("Form1"))
        return &form;
    if (name == QLatin1String("ListView1"))
        return form.folderView()->viewport();
    if (name == QLatin1String("ListView2"))
        return form.resultView()->viewport();
    return form.findChild<QWidget *>(name);
}

} // namespace

void PointerRuleTest::moveSetsPointerValue_data()
{
    QTest::addColumn<QString>("over");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // Over these areas a move sets 0 from 99 or from 1, but an hourglass value of 11 is kept.
    const QStringList arrowAreas = {"Form1", "Frame1", "ListView1", "ListView2", "Text1", "Text3", "Text5"};
    for (const QString &area : arrowAreas) {
        QTest::addRow("%s from hand", qPrintable(area)) << area << 99 << 0;
        QTest::addRow("%s from arrow 1", qPrintable(area)) << area << 1 << 0;
        QTest::addRow("%s keeps hourglass", qPrintable(area)) << area << 11 << 11;
    }
    // These buttons set 99 from the arrow and leave 11 alone.
    for (int n : {2, 3, 4, 5, 6, 8, 10, 11, 17}) {
        const QString button = QStringLiteral("PushButton%1").arg(n);
        QTest::addRow("%s from arrow", qPrintable(button)) << button << 0 << 99;
        QTest::addRow("%s keeps hourglass", qPrintable(button)) << button << 11 << 11;
    }
    // PushButton1 is the only control here that replaces 11 with 99.
    QTest::newRow("PushButton1 from arrow") << QStringLiteral("PushButton1") << 0 << 99;
    QTest::newRow("PushButton1 over hourglass") << QStringLiteral("PushButton1") << 11 << 99;
    // These controls leave the value as it was, whichever it is.
    for (const char *none : {"Option1", "Option4", "Combo1", "Combo5"}) {
        QTest::addRow("%s leaves hand", none) << QString::fromLatin1(none) << 99 << 99;
        QTest::addRow("%s leaves hourglass", none) << QString::fromLatin1(none) << 11 << 11;
    }
}

void PointerRuleTest::moveSetsPointerValue()
{
    QFETCH(QString, over);
    QFETCH(int, before);
    QFETCH(int, after);
    BareWindow bare;
    MainWindow &form = bare.window;
    // The window is shown so that its widgets have real sizes for the centre point of the move.
    form.show();
    form.setMousePointer(before);
    QWidget *target = control(form, over);
    // A name that matches no child fails here rather than sending an event to null.
    QVERIFY(target);
    moveOver(target);
    QCOMPARE(form.mousePointer(), after);
}

void PointerRuleTest::valueShowsItsShape_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("handLoaded");
    QTest::addColumn<int>("shape");
    QTest::newRow("1 arrow") << 1 << true << int(Qt::ArrowCursor);
    QTest::newRow("11 hourglass") << 11 << true << int(Qt::WaitCursor);
    QTest::newRow("99 hand") << 99 << true << int(Qt::PointingHandCursor);
    // With no icon loaded, 99 falls back to the arrow shape.
    QTest::newRow("99 without hand") << 99 << false << int(Qt::ArrowCursor);
}

void PointerRuleTest::valueShowsItsShape()
{
    QFETCH(int, value);
    QFETCH(bool, handLoaded);
    QFETCH(int, shape);
    BareWindow bare;
    FakePlatformServices &platform = bare.services;
    MainWindow &form = bare.window;
    if (handLoaded)
        form.setMouseIcon(QCursor(Qt::PointingHandCursor));
    form.setMousePointer(value);
    const auto shown = platform.of(QStringLiteral("pointer"));
    QVERIFY(!shown.isEmpty());
    // The text of the newest pointer record holds the shape as an integer.
    QCOMPARE(shown.last().text.toInt(), shape);
    // Back to the default arrow afterwards.
    form.setMousePointer(0);
    QCOMPARE(platform.of(QStringLiteral("pointer")).last().text.toInt(), int(Qt::ArrowCursor));
}

void PointerRuleTest::unchangedValueIsNotShownAgain()
{
    BareWindow bare;
    FakePlatformServices &platform = bare.services;
    MainWindow &form = bare.window;
    form.show();
    for (int i = 0; i < 5; ++i)
        moveOver(form.copyButton());
    // Five moves over the same button leave one pointer record, because after the first move the
    // value no longer changes.
    QCOMPARE(platform.of(QStringLiteral("pointer")).size(), 1);
}

QTEST_MAIN(PointerRuleTest)
#include "PointerRuleTest.moc"
