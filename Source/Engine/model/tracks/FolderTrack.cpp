/*
 * Resolves a folder's tracks afresh from its child elements on each call, passing over children,
 * such as plugins, for which the edit has no track object.
 */
#include "FolderTrack.h"
#include "Engine/model/Edit.h"

namespace tracktion_engine
{

FolderTrack::FolderTrack (Edit& e, const juce::ValueTree& v)
    : Track (e, v)
{
}

FolderTrack::~FolderTrack() = default;

void FolderTrack::initialise()
{
    createPluginList();
}

juce::Array<Track*> FolderTrack::getSubTracks() const
{
    juce::Array<Track*> result;

    for (auto child : state)
        if (auto* t = edit.findTrackForState (child))
            result.add (t);

    return result;
}

} // namespace tracktion_engine
