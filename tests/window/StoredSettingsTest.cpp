// The criterion panel's stored values: their keys, defaults and conversions.
#include "FakePlatformServices.h"
#include "MemorySettingsStore.h"
#include "settings/IniSettingsStore.h"
#include "window/StoredSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks StoredSettings' readers of the criterion panel. The first test uses an IniSettingsStore
// whose configuration home is an empty temporary folder, so every reader falls back to its
// default. The second fills an in-memory store with one raw string under one key. It picks the
// reader from the key's prefix and the bound or mode from its trailing digit, then compares the
// converted value, turned back into text, with the row's expectation.
class StoredSettingsTest final : public QObject
{
    Q_OBJECT

private slots:
    void firstRunGivesEveryDefault();
    void storedValuesConvert_data();
    void storedValuesConvert();
};

void StoredSettingsTest::firstRunGivesEveryDefault()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Pointing XDG_CONFIG_HOME at the empty temporary folder keeps the store from reading a real
    // user's settings file.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    FakePlatformServices services;
    IniSettingsStore store(services);
    for (Bound bound : allBounds) {
        QCOMPARE(StoredSettings::unitIndex(store, bound), 0);
        // Every bound defaults to "100" except the upper bound of Between, which defaults to
        // "200".
        QCOMPARE(StoredSettings::boundText(store, bound),
                 bound == Bound::BetweenUpper ? QStringLiteral("200") : QStringLiteral("100"));
    }
    for (SizeMode mode : panelModes)
        QCOMPARE(StoredSettings::optionSelected(store, mode), mode == SizeMode::Between);
    QCOMPARE(StoredSettings::showAgain(store), 0.0);
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("Trelvane.ini")))); // reading creates nothing
}

void StoredSettingsTest::storedValuesConvert_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unit index") << "Combo2" << "3" << "3";
    QTest::newRow("unit index with blanks") << "Combo2" << " 1 " << "1";
    // Unit indexes above 3, negative, non-numeric or empty all fall back to 0, while surrounding
    // blanks are tolerated, as " 1 " gives 1.
    QTest::newRow("unit index past GB") << "Combo2" << "4" << "0";
    QTest::newRow("negative unit index") << "Combo2" << "-1" << "0";
    QTest::newRow("unit index not a number") << "Combo2" << "MB" << "0";
    QTest::newRow("unit index empty") << "Combo2" << "" << "0";
    QTest::newRow("bound text unchanged") << "Text4" << "abc" << "abc";
    QTest::newRow("option True any case") << "Option3" << "tRUE" << "true";
    QTest::newRow("option False") << "Option1" << "FALSE" << "false";
    QTest::newRow("option number zero") << "Option1" << "0" << "false";
    QTest::newRow("option other number") << "Option2" << "-1" << "true";
    // Unreadable text falls back to each option's own default, which is selected for Option1 and
    // not selected for Option2.
    QTest::newRow("option1 junk -> selected") << "Option1" << "yes" << "true";
    QTest::newRow("option2 junk -> not selected") << "Option2" << "yes" << "false";
    QTest::newRow("option nan -> default") << "Option2" << "nan" << "false";
    QTest::newRow("show again 1") << "ShowAgain" << "1" << "1";
    QTest::newRow("show again junk") << "ShowAgain" << "never" << "0";
}

void StoredSettingsTest::storedValuesConvert()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    MemorySettingsStore store;
    store.values.insert(key, stored);
    // The key's number counts the bound boxes and options in their stored order.
    const int number = key.right(1).toInt();
    QString actual;
    if (key.startsWith(QLatin1String("Combo")))
        actual = QString::number(StoredSettings::unitIndex(store, allBounds.at(number - 1)));
    else if (key.startsWith(QLatin1String("Text")))
        actual = StoredSettings::boundText(store, allBounds.at(number - 1));
    else if (key.startsWith(QLatin1String("Option")))
        actual = StoredSettings::optionSelected(store, panelModes.at(number - 1)) ? "true" : "false";
    else
        actual = QString::number(StoredSettings::showAgain(store));
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(StoredSettingsTest)
#include "StoredSettingsTest.moc"
