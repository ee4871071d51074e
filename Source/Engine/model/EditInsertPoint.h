#pragma once

#include "Engine/model/tracks/Track.h"

namespace tracktion_engine
{

class Edit;
class SelectionManager;

/** Where pasted material goes in an edit: a time and, optionally, a track. */
class EditInsertPoint
{
public:
    explicit EditInsertPoint (Edit&);
    virtual ~EditInsertPoint() = default;

    /** Sets the time and the track (nullptr: let the selection decide) of the next paste. */
    void setNextInsertPoint (double time, Track::Ptr track);

    /** The track and time to paste at. The track is the one set here; else the
        topmost selected track; else the topmost track of the selected clips; else
        the edit's first audio track (nullptr when there is none). The time is the
        one set here, or with pasteAfterSelection and clips selected, the latest
        end of those clips. */
    virtual void chooseInsertPoint (Track::Ptr& track, double& start, bool pasteAfterSelection, SelectionManager*);

    Edit& edit;

private:
    Track::Ptr nextTrack;
    double nextTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE (EditInsertPoint)
};

} // namespace tracktion_engine
