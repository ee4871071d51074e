/*
 * Holds the one thing currently copied and pastes copied clips back into an edit. Copying selected
 * clips turns each into a separate state tree whose start counts from the earliest copied part,
 * paired with its track's index; pasting adds the insert point's time and maps the indexes onto
 * tracks from the chosen one on. The inserting paste first opens a gap on the target tracks and
 * then hands over to the plain paste, so both place clips by the same rules. Listeners hear of a
 * content swap through an asynchronous change message.
 */
#include "Clipboard.h"
#include "Engine/model/tracks/ClipTrack.h"
#include "Engine/model/Edit.h"
#include "Engine/model/EditInsertPoint.h"
#include "Engine/core/IDs.h"
#include "SelectionManager.h"
#include <algorithm>

namespace tracktion_engine
{

JUCE_IMPLEMENT_SINGLETON (Clipboard)

Clipboard::Clipboard() = default;

Clipboard::~Clipboard()
{
    clearSingletonInstance();
}

void Clipboard::setContent (std::unique_ptr<ContentType> newContent)
{
    // Two null pointers compare equal, so clearing an empty clipboard sends no message.
    if (newContent != content)
    {
        content = std::move (newContent);
        sendChangeMessage();
    }
}

void Clipboard::clear()
{
    setContent ({});
}

//==============================================================================
double Clipboard::Clips::getLengthOfContent() const
{
    double end = 0.0;

    // Parts at 0 to 2 and 3 to 7 give 7: the space between them counts, and no clips give 0.
    for (auto& info : clips)
        end = juce::jmax (end, (double) info.state[IDs::start] + (double) info.state[IDs::length]);

    return end;
}

void Clipboard::Clips::addClip (int trackIndex, const juce::ValueTree& state)
{
    clips.push_back ({ state.createCopy(), trackIndex });
}

void Clipboard::Clips::addSelectedClips (const SelectableList& list, EditTimeRange range, AutomationLocking)
{
    struct Part
    {
        Clip* clip;
        EditTimeRange time;
    };

    std::vector<Part> parts;

    for (auto* c : list.getItemsOfType<Clip>())
    {
        if (c->getTrack() == nullptr)
            continue;

        if (std::any_of (parts.begin(), parts.end(), [c] (const Part& p) { return p.clip == c; }))
            continue;

        auto time = c->getPosition().time;

        if (! range.isEmpty())
        {
            if (! time.overlaps (range))
                continue;

            time = time.getIntersectionWith (range);
        }

        parts.push_back ({ c, time });
    }

    if (parts.empty())
        return;

    // The content starts where the earliest copied part does, whatever lay before
    // it in the range, so a paste puts that part at the insert point.
    auto origin = parts.front().time.getStart();

    for (auto& p : parts)
        origin = juce::jmin (origin, p.time.getStart());

    for (auto& p : parts)
    {
        auto pos = p.clip->getPosition();
        // Keeps the material in step with the trimmed start: a clip at 10 with offset 1, cut to
        // begin at 12, gets offset 3.
        auto offset = pos.getOffset() + (p.time.getStart() - pos.getStart());

        auto state = p.clip->state.createCopy();
        state.setProperty (IDs::start, p.time.getStart() - origin, nullptr);
        state.setProperty (IDs::length, p.time.getLength(), nullptr);

        if (offset != pos.getOffset() || state.hasProperty (IDs::offset))
            state.setProperty (IDs::offset, offset, nullptr);

        clips.push_back ({ state, p.clip->getTrack()->getIndexInEditTrackList() });
    }
}

bool Clipboard::Clips::pasteIntoEdit (Edit& edit, EditInsertPoint& insertPoint, SelectionManager* sm) const
{
    if (clips.empty())
        return false;

    Track::Ptr startTrack;
    double startTime = 0.0;
    insertPoint.chooseInsertPoint (startTrack, startTime, false, sm);

    if (startTrack == nullptr || &startTrack->edit != &edit)
        return false;

    // The lowest copied index maps to the chosen track: with indexes 3 and 5, the clips go 0 and 2
    // siblings on from it.
    auto firstIndex = clips.front().trackIndex;

    for (auto& info : clips)
        firstIndex = juce::jmin (firstIndex, info.trackIndex);

    juce::Array<Clip*> pasted;

    for (auto& info : clips)
    {
        auto* target = dynamic_cast<ClipTrack*> (startTrack->getSiblingTrack (info.trackIndex - firstIndex, false));

        if (target == nullptr)
            continue;

        // Works on a copy because the content stays on the clipboard and can be pasted again.
        auto state = info.state.createCopy();
        state.setProperty (IDs::start, juce::jlimit (0.0, Edit::maximumLength, startTime + (double) state[IDs::start]), nullptr);

        if (auto* c = target->insertClipWithState (state))
            pasted.add (c);
    }

    if (pasted.isEmpty())
        return false;

    if (sm != nullptr)
    {
        sm->deselectAll();

        for (auto* c : pasted)
            sm->addToSelection (c);
    }

    return true;
}

bool Clipboard::Clips::pasteInsertingAtCursorPos (Edit& edit, EditInsertPoint& insertPoint, SelectionManager& sm) const
{
    if (clips.empty())
        return false;

    Track::Ptr startTrack;
    double time = 0.0;
    insertPoint.chooseInsertPoint (startTrack, time, false, &sm);

    // Gathered before pasting, since pasteIntoEdit replaces the selection these tracks come from.
    juce::Array<ClipTrack*> tracks;

    for (auto* t : sm.getItemsOfType<ClipTrack>())
        if (&t->edit == &edit && ! t->isDetached())
            tracks.addIfNotAlreadyThere (t);

    if (tracks.isEmpty())
        if (auto* t = dynamic_cast<ClipTrack*> (startTrack.get()))
            tracks.add (t);

    auto gap = getLengthOfContent();

    if (gap > 0.0)
    {
        for (auto* t : tracks)
        {
            // Splitting comes first so that the right part of a clip lying across the time starts
            // there and moves on with the later clips. With a gap of 4 at time 10, a clip from 8
            // to 12 becomes 8 to 10 and 14 to 16.
            for (auto* c : t->getClips())
                t->splitClip (*c, time);

            for (auto* c : t->getClips())
                if (c->getPosition().getStart() >= time)
                    c->setStart (c->getPosition().getStart() + gap, false, true);
        }
    }

    return pasteIntoEdit (edit, insertPoint, &sm);
}

} // namespace tracktion_engine
