#pragma once

#include "FakePlatformServices.h"
#include "MemorySettingsStore.h"
#include "results/ReportListModel.h"
#include "shell/EventPump.h"
#include "shell/Form1.h"
#include "shell/MainWindow.h"
#include "shell/SkinLayer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

/// The whole main window, started as the program starts it but with scripted
/// services, settings in memory, no splash and no home page, and a pump that
/// lets queued events run at every yield point.
struct WindowFixture
{
    FakePlatformServices services;
    MemorySettingsStore settings;
    StyleSheetSkinLayer skin;
    QTemporaryDir programDir;
    MainWindow window{services, settings, skin};

    explicit WindowFixture(const QList<QByteArray> &startFolders = {})
    {
        MainWindow::Environment environment;
        environment.programDir = programDir.path();
        environment.startFolders = startFolders;
        environment.random = [] { return 0.5; };
        environment.splashWaitMs = 0;
        window.Form_Load(environment);
        window.pump().setIntervalMs(0);
    }

    Form1 &form() { return window.form(); }
    ReportListModel &results() { return form().resultList(); }
    ReportListModel &folders() { return form().folderList(); }
    void click(int button) { form().pushButton(button)->click(); }

    /// Chooses a criterion as the user would: its option, bound texts and unit.
    void choose(int option, const QString &bound, const QString &unit, const QString &upper = {})
    {
        form().option(option)->click();
        const int box = option == 1 ? 1 : option + 1;
        form().text(box)->setText(bound);
        form().combo(box)->setCurrentText(unit);
        if (option == 1 && !upper.isNull())
            form().text(2)->setText(upper);
    }

    /// Every row's path, decoded, in list order.
    QStringList resultPaths()
    {
        QStringList out;
        for (qsizetype i = 1; i <= results().count(); ++i)
            out << results().text(i);
        return out;
    }
};

/// Writes a file of the given size (its bytes are never read by the search).
inline void makeFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.resize(size);
}
