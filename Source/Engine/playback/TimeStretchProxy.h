#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <functional>
#include "Engine/model/clips/AudioClipBase.h"

namespace tracktion_engine
{

class Engine;

/** The time-stretched copy of a clip's source that playback and renders read
    instead of the source when the clip changes speed (or pitch) with a stretch
    mode.

    A proxy holds the source from the clip's offset (offset × speed in source
    time) to the source's end, stretched by SoundTouch to the clip's speed, as a
    32-bit float WAV at the source's rate: proxy time 0 is the clip's start. It
    lives in the engine's temporary folder, in "proxies", named by a hash of
    everything its content depends on, so an existing file is simply reused and
    a changed source or setting leads to another file.
*/
class TimeStretchProxy
{
public:
    /** What a proxy's content depends on. */
    struct Params
    {
        juce::File source;
        juce::Time sourceModificationTime;
        double offset = 0.0;            // the clip's offset, edit seconds
        double speedRatio = 1.0;
        TimeStretcher::Mode mode = TimeStretcher::soundtouchBetter;
        float pitchSemitones = 0.0f;

        /** Message thread (reads the clip). */
        static Params forClip (const AudioClipBase&);

        juce::int64 getHash() const;

        /** temp/proxies/<hash>.wav. */
        juce::File getProxyFile (Engine&) const;

        bool operator== (const Params&) const;
        bool operator!= (const Params& other) const    { return ! operator== (other); }
    };

    /** Writes the proxy, unless it exists already. The file appears only once
        complete (it is written beside its place and moved there), so an existing
        proxy is always whole. Progress goes from 0 to 1 when given. Any thread;
        false when cancelled, the source can't be read or the file can't be written. */
    static bool render (Engine&, const Params&,
                        const std::function<bool()>& shouldCancel = {},
                        std::atomic<float>* progress = nullptr);

    /** The proxy file of a clip that needs one (AudioClipBase::usesTimeStretchedProxy),
        whether it exists yet or not; an empty File for other clips. Message thread. */
    static juce::File getProxyFileForClip (const AudioClipBase&);
};

} // namespace tracktion_engine
