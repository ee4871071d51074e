/*
 * A track that contains other tracks and has its own plugin list. plugins owns the list and
 * pluginList points to the same object, so initialise() sets both.
 */
#include "FolderTrack.h"
#include "Edit.h"
#include "PluginList.h"

namespace tracktion_engine
{

FolderTrack::FolderTrack (Edit& e, const juce::ValueTree& v)
    : Track (e, v)
{
}

FolderTrack::~FolderTrack()
{
    pluginList = nullptr;
}

void FolderTrack::initialise()
{
    plugins = std::make_unique<PluginList> (edit);
    plugins->initialise (state);
    pluginList = plugins.get();
}

juce::Array<Track*> FolderTrack::getSubTracks() const
{
    juce::Array<Track*> result;

    // Direct children only, in state order; those without a track are skipped.
    for (auto child : state)
        if (auto* t = edit.findTrackForState (child))
            result.add (t);

    return result;
}

void FolderTrack::detachFromEdit()
{
    if (plugins != nullptr)
        plugins->detach();

    Track::detachFromEdit();
}

} // namespace tracktion_engine
