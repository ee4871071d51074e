#pragma once

#include "Engine/tracktion_engine.h"

namespace Brevane::EditOperations
{

/** Whether the track records and plays two channels ("stereo", absent = mono). */
bool isTrackStereo (const tracktion_engine::AudioTrack&);

/** Writes "stereo" without undo: it is a setting of the track, not an edit. */
void setTrackStereo (tracktion_engine::AudioTrack&, bool stereo);

/** Whether the track is one of the additional tracks ("additional"). */
bool isTrackAdditional (const tracktion_engine::AudioTrack&);

} // namespace Brevane::EditOperations
