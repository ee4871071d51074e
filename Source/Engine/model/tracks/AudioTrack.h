#pragma once

#include "ClipTrack.h"

namespace tracktion_engine
{

class VolumeAndPanPlugin;
class LevelMeterPlugin;

/** A track of audio clips with its own plugins (element TRACK). New tracks get
    a volume-and-pan plugin and a level meter. */
class AudioTrack  : public ClipTrack
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AudioTrack>;

    AudioTrack (Edit&, const juce::ValueTree&);
    ~AudioTrack() override;

    void initialise() override;
    bool isAudioTrack() const override              { return true; }
    bool canContainClipType (TrackItem::Type t) const override  { return t == TrackItem::Type::wave || t == TrackItem::Type::midi; }
    bool canContainClip (const Clip& c) const override          { return canContainClipType (c.getType()); }

    /** 1-based among the edit's audio tracks (folders included), 0 when detached. */
    int getAudioTrackNumber() const;

    /** The track's first volume-and-pan plugin, or nullptr. */
    VolumeAndPanPlugin* getVolumePlugin() const;

    /** The track's first level meter, or nullptr. */
    LevelMeterPlugin* getLevelMeterPlugin() const;

    /** A fresh TRACK state with the default plugins, ids still to be assigned. */
    static juce::ValueTree createDefaultState (const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE (AudioTrack)
};

} // namespace tracktion_engine
