/*
 * Forwards each query to the transport at the moment it is asked, so nothing is cached here and
 * the transport must outlive the play head.
 */
#include "PlayHead.h"
#include "TransportControl.h"

namespace tracktion_engine
{

PlayHead::PlayHead (const TransportControl& t) : transport (t) {}

double PlayHead::getPosition() const            { return transport.getCurrentPosition(); }
double PlayHead::getUnloopedPosition() const    { return transport.getCurrentPosition(); }
bool PlayHead::isPlaying() const                { return transport.isPlaying(); }
EditTimeRange PlayHead::getLoopTimes() const    { return transport.getLoopRange(); }

} // namespace tracktion_engine
