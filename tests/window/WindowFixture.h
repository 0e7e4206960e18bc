#pragma once

#include "FakePlatformServices.h"
#include "MemorySettingsStore.h"
#include "results/ReportListModel.h"
#include "window/EventPump.h"
#include "window/MainWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

/// The main window as its constructor leaves it, before start-up: scripted
/// services and settings in memory.
struct BareWindow
{
    FakePlatformServices services;
    MemorySettingsStore settings;
    MainWindow window{services, settings};
};

/// The whole main window, loaded as the program loads it but with scripted
/// services, settings in memory, without the start-up shell around it (skin,
/// hand pointer, home page, splash), and a pump that lets queued events run
/// at every yield point.
struct WindowFixture : BareWindow
{
    explicit WindowFixture(const QList<QByteArray> &startFolders = {})
    {
        window.load(startFolders);
        window.pump().setIntervalMs(0);
    }

    ReportListModel &results() { return window.resultList(); }
    ReportListModel &folders() { return window.folderList(); }

    /// Chooses a criterion as the user would: its option, bound texts and unit.
    void choose(SizeMode mode, const QString &bound, const QString &unit, const QString &upper = {})
    {
        const CriterionControls &panel = window.criterion();
        panel.option(mode)->click();
        panel.box(firstBoundOf(mode))->setText(bound);
        panel.unit(firstBoundOf(mode))->setCurrentText(unit);
        if (mode == SizeMode::Between && !upper.isNull())
            panel.box(Bound::BetweenUpper)->setText(upper);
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
