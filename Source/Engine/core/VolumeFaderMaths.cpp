/*
 * Converts between decibels, gain and fader position, with -100 dB standing for silence, so that
 * zero gain or position never reaches a logarithm.
 */
#include "VolumeFaderMaths.h"

#include <cmath>

namespace tracktion_engine
{

float dbToGain (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
}

float gainToDb (float gain) noexcept
{
    return gain > 0.0f ? 20.0f * std::log10 (gain) : -100.0f;
}

float volumeFaderPositionToDB (float position) noexcept
{
    // Natural log, not log10: position 0.5 gives 20 * -0.693 + 6, about -7.9 dB.
    return position <= 0.0f ? -100.0f : 20.0f * std::log (position) + 6.0f;
}

float decibelsToVolumeFaderPosition (float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::exp ((db - 6.0f) / 20.0f);
}

float gainToVolumeFaderPosition (float gain) noexcept
{
    return gain <= 0.0f ? 0.0f : std::exp ((20.0f * std::log10 (gain) - 6.0f) * 0.05f);
}

float volumeFaderPositionToGain (float position) noexcept
{
    return dbToGain (volumeFaderPositionToDB (position));
}

} // namespace tracktion_engine
