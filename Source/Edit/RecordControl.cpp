/*
 * Starts and stops recordings through the edit's transport: toggleRecord() ends a running take, or
 * halts playback before handing over to startRecording().
 */
#include "RecordControl.h"

namespace Brevane
{

namespace te = tracktion_engine;

namespace
{
    void stopTransport (te::TransportControl& transport)
    {
        transport.stop (false, false, true, false);
    }
}

void RecordControl::startRecording (te::Edit& edit)
{
    auto& transport = edit.getTransport();
    transport.setLoopIn (transport.getCurrentPosition());
    // An absolute timeline position, 48 x 3600 s, not a length counted from the loop's start.
    transport.setLoopOut (172800.0);
    transport.record (false);
}

void RecordControl::toggleRecord (te::Edit& edit)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& transport = edit.getTransport();

    if (transport.isRecording())
    {
        stopTransport (transport);
        return;
    }

    if (transport.isPlaying())
        stopTransport (transport);

    startRecording (edit);
}

} // namespace Brevane
