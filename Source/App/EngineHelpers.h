#pragma once

#include "Engine/tracktion_engine.h"

namespace Brevane
{

/** Makes the edit hold at least index + 1 audio tracks (appending at the end) and
    returns the audio track at that position among all audio tracks, or nullptr. */
tracktion_engine::AudioTrack* getOrInsertAudioTrackAt (tracktion_engine::Edit&, int index);

} // namespace Brevane
