#pragma once

#include "Track.h"

namespace tracktion_engine
{

/** A track holding other tracks (element FOLDERTRACK). */
class FolderTrack  : public Track
{
public:
    FolderTrack (Edit&, const juce::ValueTree&);
    ~FolderTrack() override;

    void initialise() override;
    bool isFolderTrack() const override     { return true; }

    /** The tracks directly inside, in order. */
    juce::Array<Track*> getSubTracks() const;

    JUCE_DECLARE_NON_COPYABLE (FolderTrack)
};

} // namespace tracktion_engine
