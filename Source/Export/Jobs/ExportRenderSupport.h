#pragma once

#include "ExportJob.h"
#include <functional>
#include <vector>

namespace Brevane
{

class KettoraManager;

/** How one engine render, run from an export job's thread, ended. */
enum class RenderOutcome
{
    completed,      // the engine reported the render as complete
    notCompleted,   // it ended without completing (failed, or nothing to render)
    noJob,          // the engine gave no render job
    cancelled       // the exit check said so first; the render was told to stop
};

/** Creates the render on the message thread (the caller's thread waits), polls it
    every pollMs until it ends or shouldExit says so, and lets go of it on the
    message thread again. progress gets the render's own progress. */
RenderOutcome runRenderFromJobThread (const std::function<tracktion_engine::RenderManager::Job::Ptr()>& create,
                                      const std::function<bool()>& shouldExit,
                                      const std::function<void (float)>& progress,
                                      int pollMs = 16);

/** One render of an export job, run by runRenderFromJobThread between two looks
    at the exit flag. A cancel, a render the engine gave no job for, or one that
    did not complete although it had something to render (expectedLength > 0)
    is recorded in status. A render that got through reports full progress,
    even when it ended before its last report. True when the job may go on. */
bool runExportRender (ExportJobStatus& status,
                      const std::function<tracktion_engine::RenderManager::Job::Ptr()>& create,
                      const std::function<bool()>& shouldExit,
                      const std::function<void (float)>& progress,
                      double expectedLength);

/** Where the clips of the track end (the end of the union of their time ranges); 0 without clips. */
double getEndOfClips (const tracktion_engine::AudioTrack&);

/** A name from outside (a track's name) made safe to name a file with: no path
    separators or characters file systems refuse, no leading dots (so neither
    ".." nor a hidden file), never empty. */
juce::String makePlainFileName (const juce::String& name, const juce::String& fallback);

struct BlockCopyResult
{
    juce::String error;     // empty on success; translated
    juce::String reason;    // the system's, when it gave one
    bool stopped = false;   // shouldStop said so before the end
    bool writeFailed = false;

    bool wasOk() const noexcept     { return error.isEmpty() && ! stopped; }
};

/** Copies a file in 4096-byte blocks into a new file (an existing one there is
    replaced); progress gets the fraction copied after each block. A failed
    write's message names the file as nameForMessages, or as itself when that is
    empty, with the system's reason. */
BlockCopyResult copyFileInBlocks (const juce::File& source, const juce::File& destination, int outputBufferSize,
                                  const std::function<void (double)>& progress, const std::function<bool()>& shouldStop,
                                  const juce::File& nameForMessages = {});

struct BesideCopyResult
{
    BlockCopyResult copy;       // the failed copy's result; fine when every copy completed
    int failedIndex = -1;       // the file whose copy or move failed; -1 when all went
    bool moveFailed = false;    // every copy completed, but a destination could not be replaced
    bool stopped = false;       // betweenMoves stopped the replacement, as a kill would
    juce::File file;            // the destination a failed move was about
    juce::String reason;        // the system's reason for a failed move

    bool wasOk() const noexcept     { return failedIndex < 0 && ! stopped; }
};

/** Copies sources[i] beside destinations[i] (all in one folder) under a
    temporary name, for every i, and replaces the destinations, taking the
    retired files away, only once every copy is complete and on the disk: all of
    them or none, also across a kill (see FileSetReplacement). A failed or
    stopped copy leaves the destinations as they were, and so does a replacement
    that fails (a destination that is a folder is never replaced). No temporary
    file is left behind either way. Messages name the destinations, never the
    temporary files. beforeEach (i), if given, is called before copy i starts;
    progress (i, fraction) after each of its blocks; betweenMoves as for
    FileSetReplacement::replace. */
BesideCopyResult copyBesideThenReplace (const std::vector<juce::File>& sources, const std::vector<juce::File>& destinations,
                                        int outputBufferSize, const std::function<void (int, double)>& progress,
                                        const std::function<bool()>& shouldStop, const std::function<void (int)>& beforeEach,
                                        const std::vector<juce::File>& retired = {},
                                        const std::function<bool (int)>& betweenMoves = {});

/** The running application's mixer link, or nullptr outside the application. */
KettoraManager* findApplicationKettoraManager();

} // namespace Brevane
