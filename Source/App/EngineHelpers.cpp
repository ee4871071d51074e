#include "EngineHelpers.h"

namespace Brevane
{

tracktion_engine::AudioTrack* getOrInsertAudioTrackAt (tracktion_engine::Edit& edit, int index)
{
    if (index < 0)
        return nullptr;

    edit.ensureNumberOfAudioTracks (index + 1);
    return tracktion_engine::getAudioTracks (edit)[index];
}

} // namespace Brevane
