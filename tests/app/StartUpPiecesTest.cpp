/*
 * Tests the pieces startWindow uses: centring a window, loading the hand cursor, applying a skin
 * through a SkinLayer, and the draw that decides whether the home page opens. Cursor files are
 * built byte by byte in the Windows cursor layout, so good and damaged ones can be written into
 * temporary folders. A recording layer logs each skin call in order, and a small window with a
 * white background shows which controls the skin recolours. The last test runs startWindow itself
 * with a fixed random value and no splash wait.
 */
#include "TestFiles.h"
#include "FakePlatformServices.h"
#include "MemorySettingsStore.h"
#include "app/ApplySkin.h"
#include "app/HandCursor.h"
#include "app/HomePage.h"
#include "window/MainWindow.h"
#include "app/SkinLayer.h"
#include "app/WindowPlacement.h"
#include "app/WindowStart.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Writes the value low byte first, which is the byte order of the cursor format.
void appendWord(QByteArray &out, quint16 value)
{
    out.append(char(value & 0xff)).append(char(value >> 8));
}

void appendDword(QByteArray &out, quint32 value)
{
    appendWord(out, quint16(value & 0xffff));
    appendWord(out, quint16(value >> 16));
}

/// A 16 x 16, 32-bit Windows cursor with the given hot spot.
QByteArray cursorFile(int hotX, int hotY)
{
    const int side = 16;
    const int pixels = side * side * 4, mask = side * 4;
    QByteArray out;
    // Reserved 0, type 2 for a cursor, and one image.
    appendWord(out, 0); appendWord(out, 2); appendWord(out, 1);           // ICONDIR
    out.append(char(side)).append(char(side)).append('\0').append('\0'); // ICONDIRENTRY
    // In a cursor entry these two words hold the hot spot.
    appendWord(out, quint16(hotX)); appendWord(out, quint16(hotY));
    // Bytes of image data and their offset. The offset of 22 is the 6-byte header plus the 16-byte
    // entry.
    appendDword(out, 40 + pixels + mask); appendDword(out, 22);
    // The bitmap height is twice the side because the colour pixels and the AND mask are stacked.
    appendDword(out, 40); appendDword(out, side); appendDword(out, 2 * side); // BITMAPINFOHEADER
    appendWord(out, 1); appendWord(out, 32);
    for (int i = 0; i < 6; ++i)
        appendDword(out, 0);
    for (int i = 0; i < side * side; ++i)
        appendDword(out, 0xff2060a0);
    // Mask rows are 16 bits, padded to 4 bytes each, so 16 rows take 64 bytes.
    out.append(QByteArray(mask, '\0'));
    return out;
}

/// Records the skin calls in order.
class RecordingSkinLayer final : public SkinLayer
{
public:
    QStringList calls;
    // Returned by options(); the expected "setOptions 7" is these bits with bit 1 added.
    int flags = 6;
    void loadSkin(const QString &path, const QString &ini) override { calls << "load " + path + " [" + ini + "]"; }
    // options() is const, so recording this call needs the cast.
    int options() const override { const_cast<QStringList &>(calls) << "options"; return flags; }
    void setOptions(int value) override { calls << "setOptions " + QString::number(value); }
    void setSwitch(int id, bool on) override { calls << QStringLiteral("switch %1 %2").arg(id).arg(on); }
    void applyToWindow(QWidget &window) override { calls << "apply " + window.objectName(); }
};

/// A window with one control of each kind that the skin recolours or leaves.
struct SkinWindow
{
    QWidget window;
    QGroupBox *frame = new QGroupBox(&window);
    QRadioButton *option = new QRadioButton(frame);
    QLineEdit *text = new QLineEdit(frame);
    SkinWindow()
    {
        window.setObjectName(QStringLiteral("Form1"));
        QPalette white = window.palette();
        white.setColor(QPalette::Window, Qt::white);
        // A white window background, so recolouring shows as a change away from white.
        window.setPalette(white);
    }
};
} // namespace

class StartUpPiecesTest final : public QObject
{
    Q_OBJECT

private slots:
    void centeredTopLeft_data();
    void centeredTopLeft();
    void centerOnScreenPlacesTheMiddle();
    void handCursorKeepsItsHotSpot();
    void unreadableCursorGivesNoHand_data();
    void unreadableCursorGivesNoHand();
    void skinDrivesTheLayerInOrder();
    void withoutSkinFileNothingChanges_data();
    void withoutSkinFileNothingChanges();
    void styleSheetLayerTakesTextOnly_data();
    void styleSheetLayerTakesTextOnly();
    void homePageOpensOnSevenOnly_data();
    void homePageOpensOnSevenOnly();
    void startUpDrawsForTheHomePage_data();
    void startUpDrawsForTheHomePage();

private:
    QTemporaryDir m_dir;
};

void StartUpPiecesTest::centeredTopLeft_data()
{
    QTest::addColumn<QSizeF>("screen");
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<QPointF>("topLeft");
    // The top left is half of the space left over: (19200 - 6000) / 2 = 6600 and (14400 - 4000) /
    // 2 = 5200.
    QTest::newRow("even") << QSizeF(19200, 14400) << QSizeF(6000, 4000) << QPointF(6600, 5200);
    // An odd difference keeps its half: (19200 - 6001) / 2 = 6599.5.
    QTest::newRow("half twip kept") << QSizeF(19200, 14400) << QSizeF(6001, 4001) << QPointF(6599.5, 5199.5);
    // A window larger than the screen gets a negative corner: (9000 - 10000) / 2 = -500.
    QTest::newRow("larger than the screen") << QSizeF(9000, 6000) << QSizeF(10000, 9000) << QPointF(-500, -1500);
}

void StartUpPiecesTest::centeredTopLeft()
{
    QFETCH(QSizeF, screen);
    QFETCH(QSizeF, window);
    QFETCH(QPointF, topLeft);
    QCOMPARE(::centeredTopLeft(screen, window), topLeft);
}

void StartUpPiecesTest::centerOnScreenPlacesTheMiddle()
{
    QWidget window;
    window.resize(300, 201);
    CenterOnScreen(window);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The check uses the frame, so the title bar and borders are centred too.
    QCOMPARE(window.frameGeometry().center().x() - screen.center().x(), 0);
    // 201 leaves an odd remainder, so the top may round either way by one pixel.
    QVERIFY(qAbs(window.y() - (screen.height() - 201) / 2) <= 1);
}

void StartUpPiecesTest::handCursorKeepsItsHotSpot()
{
    writeTestFile(m_dir.filePath("HAND-M.CUR"), cursorFile(5, 11));
    const std::optional<QCursor> hand = HandCursor::loadBeside(m_dir.path());
    QVERIFY(hand.has_value());
    QCOMPARE(hand->hotSpot(), QPoint(5, 11));
    QCOMPARE(hand->pixmap().size(), QSize(16, 16));
}

void StartUpPiecesTest::unreadableCursorGivesNoHand_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray icon = cursorFile(1, 1);
    // Byte 2 is the low byte of the type word, and 1 marks an icon, not a cursor.
    icon[2] = 1; // an icon file, not a cursor
    // 60 bytes stops inside the 40-byte bitmap header, which would end at byte 62.
    QByteArray cut = cursorFile(1, 1).left(60);
    QTest::newRow("text") << QByteArray("not a cursor at all, just text");
    QTest::newRow("icon") << icon;
    QTest::newRow("truncated") << cut;
    QTest::newRow("empty") << QByteArray();
}

void StartUpPiecesTest::unreadableCursorGivesNoHand()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    writeTestFile(dir.filePath("HAND-M.CUR"), bytes);
    QVERIFY(!HandCursor::loadBeside(dir.path()).has_value());
    // A folder that does not exist gives no cursor either, rather than an error.
    QVERIFY(!HandCursor::loadBeside(dir.filePath("missing")).has_value());
}

void StartUpPiecesTest::skinDrivesTheLayerInOrder()
{
    QTemporaryDir dir;
    // The skin is looked up at x/o.cjs inside the given folder.
    writeTestFile(dir.filePath("x/o.cjs"), "skin");
    SkinWindow w;
    RecordingSkinLayer skin;
    QVERIFY(ApplySkin(w.window, dir.path(), skin));
    // The file is loaded with an empty ini name, the options are read and written back, two
    // switches are set, and the window is applied last.
    QCOMPARE(skin.calls, QStringList({"load " + dir.filePath("x/o.cjs") + " []", "options", "setOptions 7",
                                      "switch 5 1", "switch 10 1", "apply Form1"}));
    const QColor face = w.window.palette().color(QPalette::Button);
    QCOMPARE(w.window.palette().color(QPalette::Window), face);
    QCOMPARE(w.frame->palette().color(QPalette::Window), face);
    // A radio button gets a filled background in the face colour, and a line edit keeps its own.
    QVERIFY(w.option->autoFillBackground());
    QVERIFY(!w.text->autoFillBackground());
}

void StartUpPiecesTest::withoutSkinFileNothingChanges_data()
{
    QTest::addColumn<QString>("folderOnly");
    QTest::newRow("no file") << QString();
    QTest::newRow("a folder of that name") << QStringLiteral("x/o.cjs");
    // Only X/o.cjs exists, so a lookup of x/o.cjs that respects case finds nothing.
    QTest::newRow("a different case") << QStringLiteral("X");
}

void StartUpPiecesTest::withoutSkinFileNothingChanges()
{
    QFETCH(QString, folderOnly);
    QTemporaryDir dir;
    if (!folderOnly.isEmpty())
        QDir(dir.path()).mkpath(folderOnly);
    if (folderOnly == QLatin1String("X"))
        writeTestFile(dir.filePath("X/o.cjs"), "skin");
    SkinWindow w;
    RecordingSkinLayer skin;
    // Without the file, ApplySkin returns false before any layer call, and the window stays white.
    QVERIFY(!ApplySkin(w.window, dir.path(), skin));
    QVERIFY(skin.calls.isEmpty());
    QCOMPARE(w.window.palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(!w.option->autoFillBackground());
}

void StartUpPiecesTest::styleSheetLayerTakesTextOnly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("applied");
    QTest::newRow("style sheet") << QByteArray("QPushButton { color: #123456; }") << true;
    // The explicit length keeps the NUL bytes that would otherwise end the literal.
    QTest::newRow("binary with NUL") << QByteArray("PK\x03\x04\0\0skin", 10) << false;
    QTest::newRow("not UTF-8") << QByteArray("\xff\xfe\xfd") << false;
}

void StartUpPiecesTest::styleSheetLayerTakesTextOnly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, applied);
    QTemporaryDir dir;
    writeTestFile(dir.filePath("x/o.cjs"), bytes);
    SkinWindow w;
    StyleSheetSkinLayer skin;
    // ApplySkin succeeds even when the layer declines the contents, and then the window's style
    // sheet is left empty.
    QVERIFY(ApplySkin(w.window, dir.path(), skin));
    QCOMPARE(w.window.styleSheet(), applied ? QString::fromUtf8(bytes) : QString());
    QCOMPARE(skin.options() & 1, 1);
}

void StartUpPiecesTest::homePageOpensOnSevenOnly_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("homePage");
    const QString page = QStringLiteral("https://dunmarrow.test/");
    // The rows fit n = floor(100 r) + 1. For example, 0.0699 gives 6.99, floor 6, plus 1 = 7,
    // while 0.07 already gives 8.
    QTest::newRow("n = 1") << 0.0 << 1 << page;
    QTest::newRow("n = 6") << 0.0599 << 6 << page;
    QTest::newRow("n = 7") << 0.06 << 7 << page;
    QTest::newRow("n = 7, top") << 0.0699 << 7 << page;
    QTest::newRow("n = 8") << 0.07 << 8 << page;
    QTest::newRow("n = 100") << 0.9999 << 100 << page;
    QTest::newRow("n = 7, no home page") << 0.06 << 7 << QString();
}

void StartUpPiecesTest::homePageOpensOnSevenOnly()
{
    QFETCH(double, r);
    QFETCH(int, n);
    QFETCH(QString, homePage);
    QCOMPARE(HomePage::draw(r), n);
    FakePlatformServices services;
    // The draw function is fixed to r, so the outcome depends only on n and on whether a home page
    // is given.
    MaybeOpenHomePage(services, [r] { return r; }, QUrl(homePage));
    const QStringList expected = n == 7 && !homePage.isEmpty() ? QStringList{homePage} : QStringList{};
    QStringList opened;
    for (const FakePlatformServices::Request &request : services.of("url"))
        opened << request.text;
    QCOMPARE(opened, expected);
    const double drawn = HomePage::timeSeededRandom();
    // The real time-seeded draw must stay within [0, 1).
    QVERIFY(drawn >= 0.0 && drawn < 1.0);
}

void StartUpPiecesTest::startUpDrawsForTheHomePage_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<int>("opened");
    // 0.5 gives floor(50) + 1 = 51, which never opens the page.
    QTest::newRow("n = 51") << 0.5 << 0;
    // n = 7 opens the home page, when the build names one.
    QTest::newRow("n = 7") << 0.06 << (HomePage::address().isEmpty() ? 0 : 1);
}

void StartUpPiecesTest::startUpDrawsForTheHomePage()
{
    QFETCH(double, r);
    QFETCH(int, opened);
    FakePlatformServices services;
    MemorySettingsStore settings;
    StyleSheetSkinLayer skin;
    MainWindow window(services, settings);
    QTemporaryDir programDir;
    StartEnvironment environment;
    environment.programDir = programDir.path();
    environment.random = [r] { return r; };
    // No splash wait, so startWindow returns without pausing.
    environment.splashWaitMs = 0;
    startWindow(window, services, settings, skin, environment);
    QCOMPARE(services.of("url").size(), opened);
    QCOMPARE(window.greaterThanUnit()->count(), 4); // the window's own part ran after the shell
}

QTEST_MAIN(StartUpPiecesTest)
#include "StartUpPiecesTest.moc"
