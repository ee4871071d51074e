#pragma once

namespace Brevane
{

/** The height of a resizable window's sizing frame. The window manager draws
    frames here, so this is the usual size rather than a measured one. */
int getFrameThickness();

/** The frame thickness plus the caption height. */
int getTitleBarHeight();

} // namespace Brevane
