#include "EditOperations.h"
#include "ProjectIDs.h"

namespace Brevane::EditOperations
{

bool isTrackStereo (const tracktion_engine::AudioTrack& track)
{
    return track.state.getProperty (ProjectIDs::stereo, false);
}

void setTrackStereo (tracktion_engine::AudioTrack& track, bool stereo)
{
    track.state.setProperty (ProjectIDs::stereo, stereo, nullptr);
}

bool isTrackAdditional (const tracktion_engine::AudioTrack& track)
{
    return track.state.getProperty (ProjectIDs::additional, false);
}

} // namespace Brevane::EditOperations
