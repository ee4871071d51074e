#pragma once

#include "AudioClipBase.h"

namespace tracktion_engine
{

/** A clip playing one audio file (element AUDIOCLIP). */
class WaveAudioClip  : public AudioClipBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<WaveAudioClip>;

    WaveAudioClip (Edit& e, const juce::ValueTree& v) : AudioClipBase (e, v, TrackItem::Type::wave) {}

    bool hasAnyTakes() const                { return false; }
    bool isShowingTakes() const             { return false; }

    JUCE_DECLARE_NON_COPYABLE (WaveAudioClip)
};

} // namespace tracktion_engine
