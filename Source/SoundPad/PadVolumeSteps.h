#pragma once

namespace Brevane
{

/** The 52 levels, in dB, a sound pad's level is chosen from: -150 (silent), then
    -120 to -56 by 8, -52 to -32 by 4, -30 to -20 by 2 and -19 to +10 by 1. The
    step position of index i is i / 52. */
inline constexpr int numPadVolumeSteps = 52;
extern const float kPadVolumeStepsDb[numPadVolumeSteps];

/** The highest step not above the level; the lowest step for anything below it
    or a value that is not a number (levels read from the card can be anything). */
float findPadVolumeStep (float decibels);

/** Level and the engine's volume fader position (+6 dB at 1, 0 dB at exp(-0.3)),
    computed through the gain as the engine does, so the two agree to the float. */
float padDecibelsToFaderPosition (float decibels);
float padFaderPositionToDecibels (float faderPosition);

/** The fader position of the step a level handle at y (0 bottom, 1 top) selects. */
float snapPadFaderPosition (float y);

/** The step position i / 52 of a fader position that lies on step i (within
    0.001 dB); -1/52 for one between steps. */
float padFaderPositionToStepPosition (float faderPosition);

} // namespace Brevane
