#pragma once

#include "Engine/tracktion_engine.h"

namespace Brevane
{

/** Starting and stopping a recording from the "Record" button and the mixer's REC key. */
namespace RecordControl
{
    /** Stops a recording; otherwise stops playback and records from the position on. */
    void toggleRecord (tracktion_engine::Edit&);

    /** Records from the transport position to the end of the loop range (48 hours on). */
    void startRecording (tracktion_engine::Edit&);
}

} // namespace Brevane
