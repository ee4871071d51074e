#include "PadVolumeSteps.h"
#include "Engine/core/VolumeFaderMaths.h"

#include <cmath>

namespace Brevane
{

const float kPadVolumeStepsDb[numPadVolumeSteps] = {
    -150.0f,
    -120.0f, -112.0f, -104.0f, -96.0f, -88.0f, -80.0f, -72.0f, -64.0f, -56.0f,
    -52.0f, -48.0f, -44.0f, -40.0f, -36.0f, -32.0f,
    -30.0f, -28.0f, -26.0f, -24.0f, -22.0f, -20.0f,
    -19.0f, -18.0f, -17.0f, -16.0f, -15.0f, -14.0f, -13.0f, -12.0f, -11.0f, -10.0f,
    -9.0f, -8.0f, -7.0f, -6.0f, -5.0f, -4.0f, -3.0f, -2.0f, -1.0f,
    0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f
};

float findPadVolumeStep (float decibels)
{
    for (int i = numPadVolumeSteps; --i > 0;)
        if (decibels >= kPadVolumeStepsDb[i])
            return kPadVolumeStepsDb[i];

    return kPadVolumeStepsDb[0];
}

float padDecibelsToFaderPosition (float decibels)
{
    // Through the gain, as the engine converts, so both carry the same rounding.
    return tracktion_engine::gainToVolumeFaderPosition (std::pow (10.0f, decibels * 0.05f));
}

float padFaderPositionToDecibels (float faderPosition)
{
    if (! (faderPosition > 0.0f))
        return kPadVolumeStepsDb[0];

    auto gain = std::pow (10.0f, (20.0f * std::log (faderPosition) + 6.0f) * 0.05f);
    return 20.0f * std::log10 (gain);
}

float snapPadFaderPosition (float y)
{
    auto level = kPadVolumeStepsDb[numPadVolumeSteps - 1];

    // A handle drawn at step i sits at i / 52, which in float can come out a
    // hair above i when scaled back; without the allowance clicking the
    // handle without moving it would raise the level by a step.
    const float allowance = 1.0e-4f;

    for (int i = 0; i < numPadVolumeSteps; ++i)
    {
        if ((float) i >= y * (float) numPadVolumeSteps - allowance)
        {
            level = kPadVolumeStepsDb[i];
            break;
        }
    }

    return padDecibelsToFaderPosition (level);
}

float padFaderPositionToStepPosition (float faderPosition)
{
    auto decibels = padFaderPositionToDecibels (faderPosition);

    for (int i = 0; i < numPadVolumeSteps; ++i)
        if (kPadVolumeStepsDb[i] - 0.001f <= decibels && decibels <= kPadVolumeStepsDb[i] + 0.001f)
            return (float) i / (float) numPadVolumeSteps;

    return -1.0f / (float) numPadVolumeSteps;
}

} // namespace Brevane
