/*
 * Runs a FolderWalk over the folder and returns what it skipped; a Failure during the walk is
 * rethrown as SearchFailure carrying the entries skipped until then.
 */
#include "engine/SearchFolder.h"

#include "engine/FolderWalk.h"

QList<SkippedEntry> SearchFolder(const OpenedFolder &folder, bool includeSubfolders, CriterionSource &criteria,
                                  ResultSink &results, ProgressLine &progress, YieldAndStop &yieldAndStop,
                                  bool sameFileSystem)
{
    FolderWalk walk(folder, includeSubfolders, criteria, results, progress, yieldAndStop, sameFileSystem);
    try {
        return walk.run();
    } catch (const Failure &failure) {
        throw SearchFailure(failure.description(), walk.skipped());
    }
}
