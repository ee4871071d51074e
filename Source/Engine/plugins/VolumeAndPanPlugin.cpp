/*
 * Turns a fader position and a pan into a gain for each channel and applies them to the audio. The
 * values live in the plugin's state through volume and pan, and the two parameters are attached to
 * those. Each processed block reads the gains once and ramps from the previous block's gains,
 * which is why the last pair is remembered between calls and forgotten on reset.
 */
#include "VolumeAndPanPlugin.h"
#include "Engine/core/IDs.h"

namespace tracktion_engine
{

static juce::String positionToText (float position)
{
    auto db = volumeFaderPositionToDB (position);
    return db <= -100.0f ? juce::String ("-inf dB") : juce::String (db, 2) + " dB";
}

static float textToPosition (const juce::String& text)
{
    return decibelsToVolumeFaderPosition (static_cast<float> (text.getDoubleValue()));
}

// A pan of -0.25 reads "25% L". Below 0.005 the percentage would round to 0, so the text names the
// centre instead.
static juce::String panToText (float p)
{
    if (std::abs (p) < 0.005f)
        return TRANS("Centre");

    return juce::String (juce::roundToInt (std::abs (p) * 100.0f)) + (p < 0.0f ? "% L" : "% R");
}

//==============================================================================
VolumeAndPanPlugin::VolumeAndPanPlugin (PluginCreationInfo info)
    : Plugin (info)
{
    volParam = addParam ("volume", TRANS("Volume"), { 0.0f, 1.0f }, positionToText, textToPosition);
    panParam = addParam ("pan", TRANS("Pan"), { -1.0f, 1.0f }, panToText,
                         [] (const juce::String& s) { return static_cast<float> (s.getDoubleValue()) / 100.0f; });

    // Written directly (as the pad editor does), the fader may stand above its top, up to +24 dB.
    volParam->setStoredValueLimits ({ 0.0f, getMaximumStoredVolume() });
    panParam->setStoredValueLimits ({ -1.0f, 1.0f });

    auto* um = getUndoManager();
    // Bound to the state before the parameter attaches, so the parameter meets the stored value,
    // or the 0 dB position when the property is missing.
    volume.referTo (state, IDs::volume, um, getDefaultVolume());
    volParam->attachToCurrentValue (volume);
    pan.referTo (state, IDs::pan, um, 0.0f);
    panParam->attachToCurrentValue (pan);
}

VolumeAndPanPlugin::~VolumeAndPanPlugin()
{
    notifyListenersOfDeletion();
    // Parameters are reference counted and may outlive the plugin, so they must let go of volume
    // and pan while these members still exist.
    volParam->detachFromCurrentValue();
    panParam->detachFromCurrentValue();
}

//==============================================================================
float VolumeAndPanPlugin::getSliderPos() const          { return volParam->getCurrentValue(); }
void VolumeAndPanPlugin::setSliderPos (float position)  { volParam->setParameter (juce::jlimit (0.0f, 1.0f, position), juce::sendNotification); }

float VolumeAndPanPlugin::getVolumeDb() const           { return volumeFaderPositionToDB (getSliderPos()); }
// The clamp in setSliderPos applies here too: a level above the fader's top ends at position 1.
void VolumeAndPanPlugin::setVolumeDb (float db)         { setSliderPos (decibelsToVolumeFaderPosition (db)); }

float VolumeAndPanPlugin::getPan() const                { return panParam->getCurrentValue(); }
void VolumeAndPanPlugin::setPan (float newPan)          { panParam->setParameter (juce::jlimit (-1.0f, 1.0f, newPan), juce::sendNotification); }

// Panning only turns the opposite side down and never boosts. With a gain of 0.8 and a pan of
// 0.25, left gets 0.8 * 0.75 = 0.6 and right stays at 0.8; at -1 the right channel is silent.
std::pair<float, float> VolumeAndPanPlugin::getChannelGains() const
{
    auto gain = volumeFaderPositionToGain (getSliderPos());
    auto p = juce::jlimit (-1.0f, 1.0f, getPan());

    return { p > 0.0f ? gain * (1.0f - p) : gain,
             p < 0.0f ? gain * (1.0f + p) : gain };
}

//==============================================================================
void VolumeAndPanPlugin::initialise (const PluginInitialisationInfo&)
{
    reset();
}

void VolumeAndPanPlugin::reset()
{
    // The next block then starts at its own gains instead of sliding from a level used before the
    // reset.
    hasLastGains = false;
}

void VolumeAndPanPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    auto* buffer = rc.destBuffer;

    // Leaving early keeps the last gains, so the next real block still ramps from what was last
    // applied.
    if (buffer == nullptr || rc.bufferNumSamples <= 0)
        return;

    auto [left, right] = getChannelGains();

    if (! hasLastGains)
    {
        // With start and end equal, the first block gets a constant gain.
        lastGainLeft = left;
        lastGainRight = right;
        hasLastGains = true;
    }

    // A change of level is ramped over the block, so a moving fader doesn't click.
    for (int ch = 0; ch < buffer->getNumChannels(); ++ch)
    {
        // Channels alternate, so 0 and 2 take the left gain, 1 and 3 the right.
        auto isRight = (ch % 2) == 1;
        buffer->applyGainRamp (ch, rc.bufferStartSample, rc.bufferNumSamples,
                               isRight ? lastGainRight : lastGainLeft,
                               isRight ? right : left);
    }

    // If the gain fell from 1.0 to 0.5 in this block, the next one starts at 0.5 and the level has
    // no step.
    lastGainLeft = left;
    lastGainRight = right;
}

} // namespace tracktion_engine
