#pragma once

#include "Clip.h"
#include "Engine/audio_files/AudioFile.h"

namespace tracktion_engine
{

/** Time-stretch modes a clip can use. */
struct TimeStretcher
{
    enum Mode
    {
        disabled = 0,
        soundtouchNormal = 3,
        soundtouchBetter = 4
    };

    /** Stored values this engine doesn't know are treated as the better SoundTouch mode. */
    static Mode checkModeIsAvailable (int storedValue);
};

/** A clip that plays audio: its source, gain, pan, fades and speed. */
class AudioClipBase  : public Clip
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AudioClipBase>;

    AudioClipBase (Edit&, const juce::ValueTree&, TrackItem::Type);
    ~AudioClipBase() override;

    /** The source as written in the clip ("source"): relative to the edit's folder or absolute. */
    juce::String getSourceFileReference() const;
    juce::File getCurrentSourceFile() const;
    AudioFile getAudioFile() const;

    /** What playback reads: the source, or its time-stretched copy once that exists. */
    virtual AudioFile getPlaybackFile();

    /** Called when the source file's content changed on disk. */
    virtual void sourceMediaChanged();
    virtual bool usesSourceFile() const                 { return true; }

    double getMaximumLength() override;

    void setFadeIn (double);
    void setFadeOut (double);
    /** The fades as played: each within the clip, both scaled down when they overlap. */
    double getFadeIn() const;
    double getFadeOut() const;

    float getGainDB() const;
    /** Kept within minimumGainDb..maximumGainDb; not-a-number is ignored. */
    void setGainDB (float);
    float getPan() const;
    void setPan (float);

    double getSpeedRatio() const override;
    /** Kept within minimumSpeedRatio..maximumSpeedRatio; not-a-number is ignored. */
    void setSpeedRatio (double);

    static constexpr double minimumSpeedRatio = 0.01, maximumSpeedRatio = 100.0;
    static constexpr float minimumGainDb = -100.0f, maximumGainDb = 24.0f;
    static constexpr float maximumPitchChange = 48.0f;   // semitones either way
    TimeStretcher::Mode getTimeStretchMode() const;
    void setTimeStretchMode (TimeStretcher::Mode);

    double getLoopLength() const;
    bool isLooping() const override                     { return getLoopLength() > 0.0; }
    bool getAutoTempo() const;
    bool getAutoPitch() const;
    float getPitchChange() const;

    /** True when playback needs a time-stretched copy of the source. */
    bool usesTimeStretchedProxy() const;

protected:
    std::pair<double, double> getEffectiveFades() const;

    juce::CachedValue<double> fadeInValue, fadeOutValue, speedValue, loopLengthValue;
    juce::CachedValue<float> gainValue, panValue;

    JUCE_DECLARE_NON_COPYABLE (AudioClipBase)
};

} // namespace tracktion_engine
