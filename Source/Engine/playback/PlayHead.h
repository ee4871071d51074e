#pragma once

#include "Engine/core/EditTimeRange.h"

namespace tracktion_engine
{

class TransportControl;

/** Where playback of an edit is, as the audio thread moves it. Exists while the
    edit has a playback context. Looped playback isn't offered: the transport's
    loop range bounds recordings only, so the play head never wraps. */
class PlayHead
{
public:
    explicit PlayHead (const TransportControl&);

    double getPosition() const;

    /** The same as getPosition(), as the play head never loops. */
    double getUnloopedPosition() const;

    bool isPlaying() const;
    bool isLooping() const noexcept                 { return false; }

    /** The transport's loop range. */
    EditTimeRange getLoopTimes() const;

private:
    const TransportControl& transport;
};

} // namespace tracktion_engine
