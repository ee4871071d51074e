#pragma once

#include "RegionMuteWorker.h"
#include "Engine/tracktion_engine.h"

namespace Brevane::EditOperations
{

/** A clip and the file the region-mute worker writes for it. */
struct RegionMuteTarget
{
    tracktion_engine::Clip::Ptr clip;
    RegionMuteItem item;
};

/** One item per clip: its current audio file, a new WAV file for the result and
    the edit-time range in the file's own time (not limited to the clip).

    The results go into the project's "Podcast" folder, wherever the sources
    live (a source may sit on a card or in another project), named after the
    source and made unique there; each file is created empty at once to keep
    its name from the next clip. Clips for which no file can be created, and
    an edit without a project folder, give no item. Message thread. */
std::vector<RegionMuteTarget> makeRegionMuteTargets (tracktion_engine::Edit&,
                                                     const juce::Array<tracktion_engine::AudioClipBase*>&,
                                                     tracktion_engine::EditTimeRange range);

} // namespace Brevane::EditOperations
