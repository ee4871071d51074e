#pragma once

#include "ExportOption.h"

namespace Brevane
{

/** The expected size in bytes of what the export would write, from the edit's
    length, channel counts and bit rates (no headers or containers). An MP4's
    video is what its still picture costs, found by encoding the option's
    picture once (and kept for the next estimate). Message thread. */
juce::int64 estimateExportSize (const tracktion_engine::Edit&, ExportOption);

/** How many parts of at most maxPolyFilePartSize bytes the estimate fills. */
int getPolyFilePartCount (const tracktion_engine::Edit&, ExportOption);
int getPolyFilePartCountForSize (juce::int64 estimatedBytes);

} // namespace Brevane
