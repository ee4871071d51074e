#pragma once

namespace tracktion_engine
{

/** The fader law shared by every level control: 0 dB sits at exp(-0.3), about
    0.7408, and the top of the travel is +6 dB. Everything is float arithmetic,
    so values round-trip exactly as the stored positions expect. */
float dbToGain (float db) noexcept;
float gainToDb (float gain) noexcept;

float volumeFaderPositionToDB (float position) noexcept;
float decibelsToVolumeFaderPosition (float db) noexcept;
float gainToVolumeFaderPosition (float gain) noexcept;
float volumeFaderPositionToGain (float position) noexcept;

} // namespace tracktion_engine
