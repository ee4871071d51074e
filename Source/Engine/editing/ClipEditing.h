#pragma once

#include "Engine/model/clips/Clip.h"
#include "Engine/core/EditTimeRange.h"

namespace tracktion_engine
{

class SelectableList;
class SelectionManager;

/** Whether cutting a range out also moves what follows back by the range's length. */
enum class CloseGap
{
    no,
    yes
};

/** Splits every clip of the list (other objects are skipped) at a time, by the
    rule of ClipTrack::splitClip: only where the time lies at least
    min (1 ms, half the clip's length) inside both of the clip's ends. */
void splitClips (const SelectableList&, double time);

/** Cuts a range out of a clip: a range covering the clip removes it, one
    covering its start or end trims it, one strictly inside splits it and trims
    the left part. The parts left over are kept however short they are. */
void deleteRegionOfClip (Clip::Ptr, EditTimeRange);

/** Cuts the range out of the selected clips that overlap it; the parts left
    after the range join the selection. With CloseGap::yes the parts after the
    range move back by its length (with moveAllSubsequentClipsOnTrack, every
    clip of their tracks from the range's end on). When no selected clip
    overlaps the range, nothing changes and the user is warned. */
void deleteRegionOfSelectedClips (SelectionManager&, EditTimeRange, CloseGap, bool moveAllSubsequentClipsOnTrack = false);

/** Adds a copy of the clip (new ids, same name, position and settings) to its
    track, right after it in the tree; nullptr when the clip has no track. */
Clip::Ptr duplicateClip (const Clip&);

} // namespace tracktion_engine
