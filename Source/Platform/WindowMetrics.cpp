#include "WindowMetrics.h"

namespace Brevane
{

static constexpr int typicalFrameThickness = 4;
static constexpr int typicalCaptionHeight = 23;

int getFrameThickness()     { return typicalFrameThickness; }
int getTitleBarHeight()     { return typicalFrameThickness + typicalCaptionHeight; }

} // namespace Brevane
