/*
 * Adds source file, fades, gain, pan, speed and stretch settings to a clip's tree state. Numeric
 * setters limit a request before storing it, and getters limit again on reading, because the tree
 * can also be written directly. Playback gets either the source or a stretched copy. Speed also
 * feeds the maximum length, which the base class applies when the position changes.
 */
#include "AudioClipBase.h"
#include "Engine/model/Edit.h"
#include "Engine/core/IDs.h"
#include "Engine/model/ValueRepair.h"
#include "Engine/model/SourceFileReference.h"
#include "Engine/playback/TimeStretchProxy.h"

namespace tracktion_engine
{

// Mode 4 and unknown numbers share the default branch, so a stored 1 gives soundtouchBetter.
TimeStretcher::Mode TimeStretcher::checkModeIsAvailable (int storedValue)
{
    switch (storedValue)
    {
        case disabled:          return disabled;
        case soundtouchNormal:  return soundtouchNormal;
        default:                return soundtouchBetter;
    }
}

AudioClipBase::AudioClipBase (Edit& e, const juce::ValueTree& v, TrackItem::Type t)
    : Clip (e, v, t)
{
    // Binding with the undo manager makes later assignments to these values undoable.
    auto* um = &edit.getUndoManager();
    fadeInValue.referTo (state, IDs::fadeIn, um, 0.0);
    fadeOutValue.referTo (state, IDs::fadeOut, um, 0.0);
    speedValue.referTo (state, IDs::speed, um, 1.0);
    loopLengthValue.referTo (state, IDs::loopLength, um, 0.0);
    gainValue.referTo (state, IDs::gain, um, 0.0f);
    panValue.referTo (state, IDs::pan, um, 0.0f);
}

AudioClipBase::~AudioClipBase() = default;

juce::String AudioClipBase::getSourceFileReference() const
{
    return state[IDs::source].toString();
}

juce::File AudioClipBase::getCurrentSourceFile() const
{
    return SourceFileReference::findFileFromString (edit, getSourceFileReference());
}

AudioFile AudioClipBase::getAudioFile() const
{
    return AudioFile (edit.engine, getCurrentSourceFile());
}

AudioFile AudioClipBase::getPlaybackFile()
{
    // The stretched copy, once it has been made (see ProxyRenderJob).
    auto proxy = TimeStretchProxy::getProxyFileForClip (*this);

    if (proxy.existsAsFile())
        return AudioFile (edit.engine, proxy);

    return getAudioFile();
}

void AudioClipBase::sourceMediaChanged()
{
    changed();
}

double AudioClipBase::getMaximumLength()
{
    auto sourceLength = getAudioFile().getLength();

    // The negated test also catches a NaN length; without a usable source length, the edit's
    // maximum applies.
    if (! (sourceLength > 0.0) || ! std::isfinite (sourceLength))
        return Edit::maximumLength;

    // A 10 second source at speed 2 lasts 5 seconds, at 0.5 it lasts 20. The ratio is at least
    // 0.01, so this cannot divide by zero.
    return juce::jmin (Edit::maximumLength, sourceLength / getSpeedRatio());
}

void AudioClipBase::setFadeIn (double length)
{
    if (std::isnan (length))
        return;

    // An infinite request becomes the clip's full length. Overlap with the other fade is allowed
    // in storage and settled in getEffectiveFades.
    auto v = juce::jlimit (0.0, getPosition().getLength(), length);

    if (v != fadeInValue.get())
        fadeInValue = v;
}

void AudioClipBase::setFadeOut (double length)
{
    if (std::isnan (length))
        return;

    auto v = juce::jlimit (0.0, getPosition().getLength(), length);

    if (v != fadeOutValue.get())
        fadeOutValue = v;
}

// Only the returned numbers are scaled; the stored fades stay as set, so lengthening the clip
// brings them back. In a 6 second clip, fades of 6 and 3 total 9 and come out as 4 and 2.
std::pair<double, double> AudioClipBase::getEffectiveFades() const
{
    auto length = getPosition().getLength();
    auto in = limitStoredValue (fadeInValue.get(), 0.0, length, 0.0);
    auto out = limitStoredValue (fadeOutValue.get(), 0.0, length, 0.0);

    // Fades that would overlap are shrunk in proportion until they meet.
    if (in + out > length && in + out > 0.0)
        return { in * length / (in + out), out * length / (in + out) };

    return { in, out };
}

double AudioClipBase::getFadeIn() const     { return getEffectiveFades().first; }
double AudioClipBase::getFadeOut() const    { return getEffectiveFades().second; }

float AudioClipBase::getGainDB() const
{
    return limitStoredValue (gainValue.get(), minimumGainDb, maximumGainDb, 0.0f);
}

void AudioClipBase::setGainDB (float db)
{
    // Tested before limiting, since jlimit's comparisons are false for NaN and would let it
    // through.
    if (std::isnan (db))
        return;

    db = juce::jlimit (minimumGainDb, maximumGainDb, db);

    if (db != gainValue.get())
        gainValue = db;
}

float AudioClipBase::getPan() const
{
    return limitStoredValue (panValue.get(), -1.0f, 1.0f, 0.0f);
}

void AudioClipBase::setPan (float p)
{
    if (std::isnan (p))
        return;

    p = juce::jlimit (-1.0f, 1.0f, p);

    if (p != panValue.get())
        panValue = p;
}

double AudioClipBase::getSpeedRatio() const
{
    auto s = speedValue.get();
    return s > 0.0 ? limitStoredValue (s, minimumSpeedRatio, maximumSpeedRatio, 1.0) : 1.0;
}

void AudioClipBase::setSpeedRatio (double newSpeed)
{
    if (std::isnan (newSpeed))
        return;

    newSpeed = juce::jlimit (minimumSpeedRatio, maximumSpeedRatio, newSpeed);

    if (newSpeed != speedValue.get())
        speedValue = newSpeed;
}

TimeStretcher::Mode AudioClipBase::getTimeStretchMode() const
{
    return TimeStretcher::checkModeIsAvailable ((int) state.getProperty (IDs::elastiqueMode, 0));
}

void AudioClipBase::setTimeStretchMode (TimeStretcher::Mode mode)
{
    // A missing property reads as 0, the same as disabled, so the second test makes sure an
    // explicit choice of disabled is written too.
    if ((int) state.getProperty (IDs::elastiqueMode, 0) != (int) mode || ! state.hasProperty (IDs::elastiqueMode))
        state.setProperty (IDs::elastiqueMode, (int) mode, &edit.getUndoManager());
}

double AudioClipBase::getLoopLength() const     { return limitStoredValue (loopLengthValue.get(), 0.0, Edit::maximumLength, 0.0); }
bool AudioClipBase::getAutoTempo() const        { return state[IDs::autoTempo]; }
bool AudioClipBase::getAutoPitch() const        { return state[IDs::autoPitch]; }

float AudioClipBase::getPitchChange() const
{
    return limitStoredValue ((float) state.getProperty (IDs::pitchChange, 0.0f), -maximumPitchChange, maximumPitchChange, 0.0f);
}

bool AudioClipBase::usesTimeStretchedProxy() const
{
    // Pitch and the auto settings need the copy whatever the mode; a speed change alone needs it
    // only when stretching isn't disabled. Speed 1.5 with mode disabled and nothing else set gives
    // false.
    return getAutoTempo() || getAutoPitch() || getPitchChange() != 0.0f
        || (std::abs (getSpeedRatio() - 1.0) > 0.00001 && getTimeStretchMode() != TimeStretcher::disabled);
}

} // namespace tracktion_engine
