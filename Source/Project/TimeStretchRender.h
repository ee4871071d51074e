#pragma once

#include "Engine/tracktion_engine.h"
#include "ProgressableJob.h"

/** Flattening every audio track into one region from 0, which the time-stretch
    mode needs: each track holding regions is rendered alone into a new file in
    the project's "Podcast" folder, and the file replaces its regions. */
namespace Brevane::EditOperations
{

/** True when some audio track holds two or more regions, or one that doesn't start at 0. */
bool needsTrackRender (const tracktion_engine::Edit&);

/** Starts the render behind the "Processing..." dialog and returns at once.
    runningJob holds the job while it runs (the edit operations' one render-job
    pointer). When the run has ended, on the message thread: on success each
    file becomes its track's one region from 0 (selected, trimming what it
    covers); on failure or cancel the new files are deleted and the regions stay.
    The track states are restored in every case, then onDone is called. */
void renderTracksForTimeStretch (tracktion_engine::Edit&, tracktion_engine::SelectionManager&,
                                 std::function<void()> onDone,
                                 RunningJobSlot& runningJob);

/** The same with the edit operations' one render-job pointer, currentRenderJob. */
void renderTracksForTimeStretch (tracktion_engine::Edit&, tracktion_engine::SelectionManager&,
                                 std::function<void()> onDone);

} // namespace Brevane::EditOperations
