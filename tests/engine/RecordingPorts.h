#pragma once

#include "engine/SearchPorts.h"
#include "engine/SizeText.h"

#include <QFile>
#include <QStringList>
#include <functional>
#include <utility>

/// All four engine ports in one, recording what the engine does in order:
/// "Searching <path>", "row <path> <size text>", "yield" and "poll". Yields
/// inside a folder, and the polls after them, are counted, not recorded: how
/// many a folder takes depends on its size and the threads' timing.
class RecordingPorts final : public CriterionSource, public ResultSink, public ProgressLine, public YieldAndStop
{
public:
    const SizeCriterion &criterion() override
    {
        ++criterionCalls;
        return current;
    }
    void appendResult(const QByteArray &path, std::uint64_t size, SizeUnit unit) override
    {
        rows.append(path);
        events.append(QStringLiteral("row %1 %2").arg(QFile::decodeName(path), sizeText(size, unit, QLocale::c())));
    }
    void showProgress(const QString &text) override
    {
        if (onProgress)
            onProgress(text);
        else
            events.append(text);
    }
    bool yield() override
    {
        ++yields;
        events.append(QStringLiteral("yield"));
        if (!onYield)
            return false;   // nothing else ran, so what the walk read ahead stays good
        onYield(yields);
        return othersRunInYield;
    }
    bool yieldInFolder() override
    {
        ++inFolderYields;
        m_pollInFolder = true;
        if (!onYieldInFolder)
            return false;
        onYieldInFolder(inFolderYields);
        return true;
    }
    bool stopRequested() const override
    {
        auto *self = const_cast<RecordingPorts *>(this);
        if (!std::exchange(self->m_pollInFolder, false))
            self->events.append(QStringLiteral("poll"));
        return (stopAtYield > 0 && yields >= stopAtYield) || stopInFolder;
    }

    SizeCriterion current{SizeMode::GreaterThan, QStringLiteral("Bytes"), QStringLiteral("-1"), QString()};
    std::function<void(const QString &)> onProgress;   ///< when set, progress lines go here only
    std::function<void(int)> onYield;   ///< runs inside every yield, with the yield's number
    bool othersRunInYield = true;       ///< whether a yield with onYield tells the walk that other code ran
    int stopAtYield = 0;                ///< the stop flag is set from this yield on (0: never)
    std::function<void(int)> onYieldInFolder; ///< runs inside every yield within a folder; other code ran
    bool stopInFolder = false;          ///< the stop flag, as a handler run inside a folder may set it
    int inFolderYields = 0;
    int yields = 0;
    int criterionCalls = 0;
    QStringList events;
    QList<QByteArray> rows;

private:
    bool m_pollInFolder = false;
};
