/*
 * Draws the regions of the timeline and turns mouse gestures on them into changes of the edit.
 * mouseDown() fixes the zone, position and grab point that mouseDrag() and mouseUp() go by. Trims,
 * fades and gain reach the clip during the drag, while moves and stretches only shift or resize
 * components until mouseUp() commits them. Audio regions share one waveform per file and edit, and
 * either paint themselves or add their shapes to a batch. A separate component shows a recording
 * as it grows.
 */
#include "ClipComponent.h"
#include "ClipPainting.h"
#include "EditViewState.h"
#include "App/AssetManager.h"
#include "Project/EditOperations.h"
#include <map>
#include <set>
#include <tuple>

namespace Brevane
{

namespace te = tracktion_engine;
namespace ops = EditOperations;
using namespace ClipGestures;

namespace
{
    // Regions whose facing edges lie closer than this show join bands.
    constexpr double joinTolerance = 0.05;

    // Puts the regions in time order for snapping, where snap.target is an index into the sorted
    // list. Being stable, the sort leaves regions with equal starts in the order they came in.
    void sortByStart (juce::Array<ClipComponent*>& components)
    {
        std::stable_sort (components.begin(), components.end(), [] (ClipComponent* a, ClipComponent* b)
        {
            return a->getClip().getPosition().getStart() < b->getClip().getPosition().getStart();
        });
    }
}

//==============================================================================
juce::Array<ClipComponent*> ClipComponentHost::getClipComponents()
{
    // Lane by lane, and within a lane in child order, which changes whenever mouseDown() brings a
    // region to the front. Callers that need time order have to sort.
    juce::Array<ClipComponent*> result;

    for (auto* lane : getTrackLanes())
        for (auto* child : lane->getChildren())
            if (auto* c = dynamic_cast<ClipComponent*> (child))
                result.add (c);

    return result;
}

juce::Array<ClipComponent*> ClipComponentHost::getSelectedClipComponents (const te::SelectionManager& sm)
{
    auto result = getClipComponents();
    result.removeIf ([&] (ClipComponent* c) { return ! sm.isSelected (c->getClip()); });
    return result;
}

juce::Array<ClipComponent*> ClipComponentHost::getClipComponentsOfSelectedTracks (const te::SelectionManager& sm)
{
    auto result = getClipComponents();
    result.removeIf ([&] (ClipComponent* c)
    {
        auto* track = c->getClip().getTrack();
        return track == nullptr || ! sm.isSelected (*track);
    });
    return result;
}

void ClipComponentHost::exitLevelModeOnAllClips()
{
    for (auto* c : getClipComponents())
    {
        if (c->levelMode)
        {
            c->levelMode = false;
            c->repaint();
        }
    }
}

//==============================================================================
ClipComponent::ClipComponent (EditViewState& evs, te::Clip::Ptr c)
    : editViewState (evs), clip (std::move (c)),
      levelHandleImage (getImageAsset ("Icons/Clip_LevelAdjustHandle.png")),
      longPressWatcher (std::make_unique<LongPressWatcher>())
{
    jassert (clip != nullptr);
    onLongPress = [this] { enterLevelMode(); };
    longPressWatcher->onFire = [this] { if (onLongPress) onLongPress(); };
    // A drag that begins on a region must not scroll a Viewport around the lanes.
    setViewportIgnoreDragFlag (true);
}

ClipComponent::~ClipComponent() = default;

// Lane width in pixels over visible length in seconds is the scale of the conversions below: 1000
// pixels showing 20 s make 50 pixels per second. Without a parent, JUCE gives the width of the
// screen area, not 0.
int ClipComponent::getLaneWidth() const             { return getParentWidth(); }
double ClipComponent::getVisibleLength() const      { return editViewState.getVisibleLength(); }

int ClipComponent::getAudioTrackNumber() const
{
    return ops::getAudioTrackIndex (clip->getTrack()) + 1;
}

bool ClipComponent::isTrackCollapsed() const
{
    auto* track = clip->getTrack();
    return track != nullptr && track->hidden.get();
}

ClipComponentHost* ClipComponent::getHost() const
{
    return findParentComponentOfClass<ClipComponentHost>();
}

juce::Array<juce::Component*> ClipComponent::getLanes() const
{
    if (auto* host = getHost())
        return host->getTrackLanes();

    if (auto* parent = getParentComponent())
        return { parent };

    return {};
}

ZoneLayout ClipComponent::getZoneLayout() const
{
    ZoneLayout l;
    l.width = getWidth();
    l.height = getHeight();
    l.levelMode = levelMode;

    if (auto* audio = dynamic_cast<te::AudioClipBase*> (clip.get()))
    {
        l.isAudio = true;
        l.fadeInWidth = secondsToPixels (audio->getFadeIn(), getLaneWidth(), getVisibleLength());
        l.fadeOutWidth = secondsToPixels (audio->getFadeOut(), getLaneWidth(), getVisibleLength());
        l.levelY = getLevelLineY (audio->getGainDB(), getHeight());
    }

    if (! levelMode)
    {
        l.joinAtStart = findJoinedNeighbour (true, joinTolerance) != nullptr;
        l.joinAtEnd = findJoinedNeighbour (false, joinTolerance) != nullptr;
    }

    return l;
}

juce::Rectangle<int> ClipComponent::getZoneBounds (Zone z) const   { return ClipGestures::getZoneBounds (getZoneLayout(), z); }
ClipComponent::Zone ClipComponent::getZoneAt (int x, int y) const   { return ClipGestures::getZoneAt (getZoneLayout(), x, y); }

te::Clip* ClipComponent::findJoinedNeighbour (bool atStart, double tolerance) const
{
    auto* track = clip->getClipTrack();

    if (track == nullptr)
        return nullptr;

    auto clips = track->getClips();
    juce::Array<te::EditTimeRange> ranges;

    // ranges[i] belongs to clips[i], so the index found in the ranges picks the clip; a negative
    // index means no neighbour. The clip is returned as a plain pointer, good only while something
    // else, such as the track, holds it.
    for (auto* c : clips)
        ranges.add (c->getPosition().time);

    auto index = ClipGestures::findJoinedNeighbour (ranges, clips.indexOf (clip.get()), atStart, tolerance);
    return index >= 0 ? clips[index].get() : nullptr;
}

juce::Array<ClipComponent*> ClipComponent::getSiblingClipComponents() const
{
    // The order counts: snapTargets() lists the siblings' edges in it, and commitMove() uses
    // snap.other as an index into a new list from here. Adding, removing or reordering children
    // between those two calls would pick the wrong neighbour.
    juce::Array<ClipComponent*> result;

    if (auto* parent = getParentComponent())
        for (auto* child : parent->getChildren())
            if (auto* c = dynamic_cast<ClipComponent*> (child); c != nullptr && c != this)
                result.add (c);

    return result;
}

void ClipComponent::enterLevelMode()
{
    if (levelMode)
        return;

    if (auto* host = getHost())
        host->exitLevelModeOnAllClips();

    levelMode = true;
    editViewState.selectionManager.deselectAll();
    editViewState.selectionManager.addToSelection (clip.get());
    repaint();
}

//==============================================================================
void ClipComponent::paint (juce::Graphics& g)
{
    if (auto* track = clip->getTrack())
        paintBody (g, ops::getAudioTrackIndex (track) + 1);
}

void ClipComponent::paintBody (juce::Graphics& g, int number)
{
    if (number > 0)
        ClipPainting::drawBody (g, getWidth(), getHeight(), ClipPainting::getBodyColour (number));
    else
        ClipPainting::drawBody (g, getWidth(), getHeight());
}

void ClipComponent::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (getCursorFor (getZoneAt (e.x, e.y), isTrackCollapsed(), editViewState.timeStretchMode.get()));
}

void ClipComponent::mouseDown (const juce::MouseEvent& e)
{
    if (isTrackCollapsed())
        return;

    if (e.mods.isRightButtonDown())
    {
        if (onLongPress)
            onLongPress();

        return;
    }

    auto* host = getHost();

    // A press on a region in level mode keeps the mode, so that its level line can be dragged; a
    // press on another region ends it.
    if (! levelMode && host != nullptr)
        host->exitLevelModeOnAllClips();

    auto& sm = editViewState.selectionManager;
    // Remembered for mouseUp(): a Ctrl click on a selected region deselects it only on release,
    // since the press may begin a drag of the whole selection.
    wasSelected = sm.isSelected (clip.get());
    zone = getZoneAt (e.x, e.y);
    positionAtMouseDown = clip->getPosition();
    parentAtMouseDown = getParentComponent();
    // The press point inside the component. As dragMove() shifts the component, e.x - grabPoint.x
    // is the distance still to go, while dxTotal is the whole drag. Pressed at 10 and dragged 30
    // pixels, the region moves by 30; 5 pixels further e.x is 15, so 5 remain and dxTotal is 35.
    grabPoint = e.getPosition();

    // Everything this gesture changes is one step of the undo history.
    clip->edit.getUndoManager().beginNewTransaction();

    toFront (false);

    if (e.mods.isCtrlDown() || editViewState.multiSelectMode.get())
    {
        sm.addToSelection (clip.get());
    }
    else if (editViewState.timeStretchMode.get() && zone == Zone::rightEdge
             && ops::getSelectedAudioTracks (sm).contains (dynamic_cast<te::AudioTrack*> (clip->getTrack())))
    {
        // Stretching the regions of the selected tracks keeps the tracks selected.
    }
    else if (! wasSelected)
    {
        sm.selectOnly (clip.get());
    }

    // A join band acts on the press; mouseDrag() and mouseUp() do nothing for these zones. The
    // neighbour is searched with the tolerance that showed the band, so both agree on the pair.
    if (zone == Zone::leftJoin || zone == Zone::rightJoin)
        if (auto* neighbour = findJoinedNeighbour (zone == Zone::leftJoin, joinTolerance))
            if (host != nullptr)
            {
                te::Clip::Array pair;
                pair.add (clip);
                pair.add (neighbour);
                host->combineClips (pair);
            }

    longPressWatcher->startTimer (1000);
}

void ClipComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (isTrackCollapsed())
        return;

    if (longPressWatcher->isTimerRunning() && juce::roundToInt (e.getDistanceFromDragStart()) > 0)
        longPressWatcher->stopTimer();

    const int dxTotal = juce::roundToInt (e.position.x - e.mouseDownPosition.x);
    const int laneWidth = getLaneWidth();
    auto toSeconds = [&] (double d) { return pixelsToSeconds (d, laneWidth, getVisibleLength()); };
    auto* audio = dynamic_cast<te::AudioClipBase*> (clip.get());

    switch (zone)
    {
        case Zone::body:
            // Selects a time range. The x values count from the region's left edge; getX() turns
            // them into lane positions for xToTime(), and the range may run past the region.
            if (std::abs (dxTotal) >= 2)
            {
                ops::setSelectedRange (clip->edit,
                                       editViewState.xToTime (getX() + juce::roundToInt (e.mouseDownPosition.x), laneWidth),
                                       editViewState.xToTime (getX() + e.x, laneWidth));
                repaint();
            }
            break;

        case Zone::upperHalf:
            dragMove (e, dxTotal);
            break;

        case Zone::leftEdge:
            // Each event trims the position held at the press by the whole drag, so rounding in
            // single events doesn't add up. The left edge does nothing in stretch mode.
            if (! editViewState.timeStretchMode.get())
                clip->setPosition (trimStart (positionAtMouseDown, toSeconds (dxTotal)));
            break;

        case Zone::rightEdge:
            if (editViewState.timeStretchMode.get())
                previewStretch (dxTotal);
            else
                clip->setPosition (trimEnd (positionAtMouseDown, toSeconds (dxTotal)));
            break;

        case Zone::fadeInHandle:
            if (audio != nullptr)
            {
                // The pointer's distance from the left edge is the fade's length: at 50 pixels per
                // second, 100 pixels in gives 2 s. Left of the region the distance is negative and
                // is held at 0.
                audio->setFadeIn (juce::jmax (0.0, toSeconds (e.x)));
                repaint();
            }
            break;

        case Zone::fadeOutHandle:
            if (audio != nullptr)
            {
                audio->setFadeOut (juce::jmax (0.0, toSeconds (getWidth() - e.x)));
                repaint();
            }
            break;

        case Zone::levelLine:
        case Zone::levelHandle:
            if (audio != nullptr)
            {
                audio->setGainDB (getLevelDbAt (e.y, getHeight()));
                repaint();
            }
            break;

        case Zone::none:
        case Zone::leftJoin:
        case Zone::rightJoin:
            break;
    }
}

void ClipComponent::mouseUp (const juce::MouseEvent& e)
{
    longPressWatcher->stopTimer();

    const int dxTotal = juce::roundToInt (e.position.x - e.mouseDownPosition.x);
    const int dyTotal = juce::roundToInt (e.position.y - e.mouseDownPosition.y);

    // A click without movement commits nothing. It also leaves zone set, because JUCE calls
    // mouseDoubleClick() after the second mouseUp() and the zone is read there.
    if (dxTotal == 0 && dyTotal == 0)
    {
        if ((e.mods.isCtrlDown() || editViewState.multiSelectMode.get()) && wasSelected)
            editViewState.selectionManager.deselect (clip.get());

        return;
    }

    // commitMove() may rebuild the lanes and delete this component; its fields may be touched
    // afterwards only if it still exists.
    juce::Component::SafePointer<ClipComponent> self (this);

    if (zone == Zone::upperHalf)
        commitMove (e, dxTotal);
    else if (zone == Zone::rightEdge && editViewState.timeStretchMode.get())
        commitStretch (dxTotal);

    if (self == nullptr)
        return;

    positionAtMouseDown = {};
    zone = Zone::none;
}

void ClipComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if ((zone == Zone::body || zone == Zone::upperHalf) && editViewState.selectionManager.isSelected (clip.get()))
        editViewState.selectionManager.deselect (clip.get());
}

//==============================================================================
juce::Array<ClipComponent*> ClipComponent::getMoveTargets() const
{
    juce::Array<ClipComponent*> targets;

    if (auto* host = getHost())
        targets = host->getSelectedClipComponents (editViewState.selectionManager);

    if (targets.isEmpty())
        targets.add (const_cast<ClipComponent*> (this));

    return targets;
}

juce::Array<ClipComponent*> ClipComponent::getStretchTargets() const
{
    juce::Array<ClipComponent*> targets;

    if (auto* host = getHost())
    {
        targets = host->getSelectedClipComponents (editViewState.selectionManager);

        // Matches mouseDown(), which keeps selected tracks selected on a press at the right edge
        // in stretch mode: their regions then stretch together.
        if (targets.isEmpty())
            targets = host->getClipComponentsOfSelectedTracks (editViewState.selectionManager);
    }

    if (targets.isEmpty())
        targets.add (const_cast<ClipComponent*> (this));

    return targets;
}

Snap ClipComponent::snapTargets (const juce::Array<ClipComponent*>& targets, int dx) const
{
    const int laneWidth = getLaneWidth();
    juce::Array<MoveTarget> moves;

    // moves[i] stands for targets[i], so snap.target can be used on the caller's list. All values
    // are lane pixels, as are the x positions of time zero and the playhead below.
    for (auto* t : targets)
    {
        MoveTarget m { t->getX(), t->getWidth(), {} };

        for (auto* other : t->getSiblingClipComponents())
            m.others.add ({ other->getX(), other->getRight() });

        moves.add (m);
    }

    return snapMove (moves, dx, editViewState.timeToX (0.0, laneWidth),
                     editViewState.timeToX (clip->edit.getTransport().getCurrentPosition(), laneWidth));
}

void ClipComponent::dragMove (const juce::MouseEvent& e, int dxTotal)
{
    if (std::abs (dxTotal) < 2)
        return;

    auto targets = getMoveTargets();
    auto lanes = getLanes();
    // The lane it is in now, which an earlier event may have changed. With the region in lane 1
    // and the pointer over lane 3, delta is 2; at the next event the region sits in lane 3 and
    // delta is 0.
    const int from = lanes.indexOf (getParentComponent());
    const auto pointer = e.getScreenPosition();
    int delta = 0;

    for (int i = 0; i < lanes.size(); ++i)
    {
        if (lanes[i] != getParentComponent() && lanes[i]->getScreenBounds().contains (pointer))
        {
            delta = i - from;
            break;
        }
    }

    // The group moves whole or not at all. With three lanes and regions in lanes 1 and 2, one lane
    // down would put the second in lane 3, past the last index of 2, so the event is dropped,
    // sideways motion included.
    if (delta != 0)
        for (auto* t : targets)
            if (! juce::isPositiveAndBelow (lanes.indexOf (t->getParentComponent()) + delta, lanes.size()))
                return;

    sortByStart (targets);
    auto snap = snapTargets (targets, e.x - grabPoint.x);

    // One shift for all regions keeps their spacing; the clips themselves stay put until
    // commitMove().
    for (auto* t : targets)
        t->setTopLeftPosition (t->getX() + snap.dx, t->getY());

    if (delta != 0)
        for (auto* t : targets)
            lanes[lanes.indexOf (t->getParentComponent()) + delta]->addAndMakeVisible (t);
}

void ClipComponent::previewStretch (int dxTotal)
{
    const int laneWidth = getLaneWidth();
    const auto visible = getVisibleLength();
    // The clip's length doesn't change before commitStretch(), so each event works out the ratio
    // from the original width and the whole drag. Going by the component's present width would
    // stretch what is already stretched.
    auto ratio = getStretchRatio (dxTotal, secondsToPixels (clip->getPosition().getLength(), laneWidth, visible));

    for (auto* t : getStretchTargets())
        t->setSize (secondsToPixels (t->getClip().getPosition().getLength() * ratio, laneWidth, visible), t->getHeight());
}

int ClipComponent::getTrackOffsetUnderMouse (juce::Component* pressedLane, const juce::MouseEvent& e)
{
    // pressedLane is the lane at the press, as the preview may have moved the component to another
    // one. Lanes are compared in screen coordinates, which is how the pointer position is given.
    auto lanes = getLanes();
    juce::Array<juce::Rectangle<int>> bounds;

    for (auto* lane : lanes)
        bounds.add (lane->getScreenBounds());

    auto n = getLaneOffsetAt (bounds, lanes.indexOf (pressedLane), e.getScreenPosition());

    // The group's lowest and highest track bound the offset: with 8 tracks and regions on indexes
    // 2 and 5, +2 still fits, since 5 + 2 = 7, and +3 doesn't.
    int lo = std::numeric_limits<int>::max(), hi = -1;

    for (auto* t : getMoveTargets())
    {
        auto index = ops::getAudioTrackIndex (t->getClip().getTrack());

        if (index < 0)
            return 0;

        lo = juce::jmin (lo, index);
        hi = juce::jmax (hi, index);
    }

    return limitTrackOffset (n, lo, hi, te::getAudioTracks (clip->edit).size());
}

void ClipComponent::commitMove (const juce::MouseEvent& e, int dxTotal)
{
    auto& edit = clip->edit;
    auto& sm = editViewState.selectionManager;
    auto targets = getMoveTargets();
    auto audioTracks = te::getAudioTracks (edit);

    // Reads the clip's track at the time of the call, so it has to be called before that clip
    // moves. An index outside the list gives nullptr, as juce::Array does.
    auto destinationOf = [&] (const te::Clip& c, int n) -> te::AudioTrack*
    {
        auto index = ops::getAudioTrackIndex (c.getTrack());
        return index < 0 ? nullptr : audioTracks[index + n];
    };

    const auto n = getTrackOffsetUnderMouse (parentAtMouseDown, e);

    // All regions are checked before anything changes, so one stereo region over a mono track
    // refuses the whole move. The rebuild replaces the previewed components, while the clips still
    // have their old times and tracks.
    if (n != 0)
    {
        for (auto* t : targets)
        {
            auto* src = dynamic_cast<te::AudioTrack*> (t->getClip().getTrack());
            auto* dst = destinationOf (t->getClip(), n);

            if (src != nullptr && dst != nullptr && ops::isTrackStereo (*src) && ! ops::isTrackStereo (*dst))
            {
                edit.engine.getUIBehaviour().showWarningAlert ({}, TRANS ("Stereo regions cannot be moved to Mono tracks."));

                // This component goes with the rebuild: nothing may touch it afterwards.
                if (auto* host = getHost())
                    host->buildTracks();

                return;
            }
        }
    }

    sortByStart (targets);
    const auto playPosition = edit.getTransport().getCurrentPosition();
    auto snap = snapTargets (targets, e.x - grabPoint.x);
    // The clips still have their old times, so m is the whole move in seconds: the drag as it is,
    // unless a snap rule replaces it.
    double m = pixelsToSeconds (dxTotal, getLaneWidth(), getVisibleLength());

    if (snap.rule != Snap::Rule::none)
    {
        // Snapped moves are worked out from clip times, not pixels, so the edges meet exactly. For
        // a clip from 2 to 5 s and a playhead at 9 s, endToPlayhead gives 9 - 5 = 4, and the clip
        // then runs from 6 to 9 s.
        auto pos = targets[snap.target]->getClip().getPosition();

        switch (snap.rule)
        {
            case Snap::Rule::timeZero:          m = -pos.getStart(); break;
            case Snap::Rule::startToPlayhead:   m = playPosition - pos.getStart(); break;
            case Snap::Rule::endToPlayhead:     m = playPosition - pos.getEnd(); break;
            case Snap::Rule::startToOtherEnd:
            case Snap::Rule::endToOtherStart:
            {
                auto other = targets[snap.target]->getSiblingClipComponents()[snap.other]->getClip().getPosition();
                m = snap.rule == Snap::Rule::startToOtherEnd ? other.getEnd() - pos.getStart()
                                                             : other.getStart() - pos.getEnd();
                break;
            }
            case Snap::Rule::none:              break;
        }
    }

    // A lane may rebuild its components as soon as its clips change, so from
    // here on components are only touched while they still exist.
    juce::Array<te::Clip::Ptr> clips;
    juce::Array<juce::Component::SafePointer<ClipComponent>> components;

    for (auto* t : targets)
    {
        clips.add (&t->getClip());
        components.add (t);
    }

    for (int i = 0; i < clips.size(); ++i)
    {
        auto& c = *clips[i];
        // The arguments keep the length and let the content move along with the start. Every clip
        // gets the same m.
        c.setStart (c.getPosition().getStart() + m, false, true);

        if (auto* t = components[i].getComponent())
        {
            auto x = editViewState.timeToX (c.getPosition().getStart(), t->getParentWidth());

            if (x != t->getX())
            {
                t->setTopLeftPosition (x, t->getY());
                DBG ("Region Component reposition!!");
            }
        }
    }

    bool needsConversion = false;

    if (n != 0)
    {
        for (auto& c : clips)
        {
            auto* src = dynamic_cast<te::AudioTrack*> (c->getTrack());
            auto* dst = destinationOf (*c, n);

            if (src == nullptr || dst == nullptr)
                continue;

            // Asked before moveToTrack(), after which source and destination would be the same
            // track. Stereo to mono was refused above, so a difference here is mono going to
            // stereo.
            needsConversion = needsConversion || ops::isTrackStereo (*src) != ops::isTrackStereo (*dst);
            c->moveToTrack (*dst);
        }
    }

    ops::trimClipsUnderSelection (edit, sm);

    // A mono region on a stereo track plays a two-channel copy of its file,
    // made in the background (with progress) rather than holding up the screen.
    if (needsConversion)
        ops::matchClipChannelsToTracks (edit, sm);
}

void ClipComponent::commitStretch (int dxTotal)
{
    auto ratio = getStretchRatio (dxTotal, secondsToPixels (clip->getPosition().getLength(), getLaneWidth(), getVisibleLength()));

    for (auto* t : getStretchTargets())
    {
        auto* audio = dynamic_cast<te::AudioClipBase*> (&t->getClip());

        if (audio == nullptr)
            continue;

        // The limit depends on each clip's own speed, so regions stretched together may end up
        // with different ratios. With r = 1.5, a clip of 4 s at speed 1.2 becomes 6 s at speed 0.8
        // and still covers 4.8 s of source.
        auto r = limitStretchForSpeed (ratio, audio->getSpeedRatio());
        auto length = audio->getPosition().getLength();
        audio->setSpeedRatio (audio->getSpeedRatio() / r);
        audio->setTimeStretchMode (te::TimeStretcher::soundtouchBetter);
        audio->setLength (length * r, true);
    }
}

//==============================================================================
/** One file's waveform and the regions showing it. */
class AudioClipComponent::SharedThumbnail
{
public:
    SharedThumbnail (te::Engine& engine, const te::AudioFile& file, te::Edit* edit)
        : thumbnail (engine, file, [this] { repaintViewers(); }, edit)
    {
    }

    void repaintViewers()
    {
        // The list holds plain pointers: a region takes itself off before it goes or shows another
        // file, or this would repaint a deleted component.
        for (auto* c : viewers)
            c->repaint();
    }

    juce::Array<juce::Component*> viewers;     // before the thumbnail, which repaints as it is made
    te::SmartThumbnail thumbnail;
};

namespace
{
    /** The waveforms shown on the timeline, one per file and edit, held by the
        regions showing them and gone with the last of them. Also tells every
        region when a stretched copy has been made, so it can show it at once.
        Message thread only. */
    class ClipThumbnails  : private te::ProxyRenderJob::Listener
    {
    public:
        using Shared = AudioClipComponent::SharedThumbnail;

        static ClipThumbnails& getInstance()
        {
            static ClipThumbnails instance;
            return instance;
        }

        std::shared_ptr<Shared> get (te::Edit& edit, const te::AudioFile& file)
        {
            // The edit is part of the key, so the same file in two edits has two waveforms. The
            // map holds weak pointers and never keeps a waveform alive by itself.
            Key key { &edit.engine, &edit, file.getFile().getFullPathName() };

            if (auto found = thumbnails.find (key); found != thumbnails.end())
                if (auto existing = found->second.lock())
                    return existing;

            // The deleter takes the entry out of the map with the last region, so paths don't pile
            // up. An entry that isn't expired belongs to a newer waveform for the same key and
            // stays.
            std::shared_ptr<Shared> made (new Shared (edit.engine, file, &edit), [this, key] (Shared* s)
            {
                if (auto found = thumbnails.find (key); found != thumbnails.end() && found->second.expired())
                    thumbnails.erase (found);

                delete s;
            });

            thumbnails[key] = made;
            return made;
        }

        void addRegion (AudioClipComponent* c)
        {
            // Tested before the insert here and after the erase in removeRegion(), so the listener
            // is added with the first region and removed with the last.
            if (regions.empty())
                te::ProxyRenderJob::addListener (this);

            regions.insert (c);
        }

        void removeRegion (AudioClipComponent* c)
        {
            regions.erase (c);

            if (regions.empty())
                te::ProxyRenderJob::removeListener (this);
        }

    private:
        using Key = std::tuple<te::Engine*, te::Edit*, juce::String>;
        std::map<Key, std::weak_ptr<Shared>> thumbnails;
        std::set<AudioClipComponent*> regions;

        void proxyJobFinished (const juce::File&, bool ok) override
        {
            if (! ok)
                return;

            // Copied: a region may go while another one updates.
            auto current = regions;

            // The live set is asked again for each region, so one deleted during the loop is
            // skipped. The finished file isn't compared, as updateThumbnail() finds out for itself
            // whether another file is to be shown.
            for (auto* c : current)
                if (regions.count (c) > 0)
                    c->updateThumbnail();
        }
    };
}

AudioClipComponent::AudioClipComponent (EditViewState& evs, te::Clip::Ptr c)
    : ClipComponent (evs, std::move (c))
{
    // Thousands of regions may be painted at once: everything a region draws stays
    // inside it, so the clip regions the framework would set up can be skipped.
    setPaintingIsUnclipped (true);
    ClipThumbnails::getInstance().addRegion (this);
    updateThumbnail();
}

AudioClipComponent::~AudioClipComponent()
{
    ClipThumbnails::getInstance().removeRegion (this);

    if (thumbnail != nullptr)
        thumbnail->viewers.removeFirstMatchingValue (this);
}

te::SmartThumbnail* AudioClipComponent::getThumbnail() const noexcept
{
    return thumbnail != nullptr ? &thumbnail->thumbnail : nullptr;
}

te::AudioClipBase& AudioClipComponent::getAudioClip() const
{
    // Unchecked cast: this component may only be made for a clip that is an AudioClipBase.
    return static_cast<te::AudioClipBase&> (*clip);
}

void AudioClipComponent::updateThumbnail()
{
    auto* wave = dynamic_cast<te::WaveAudioClip*> (clip.get());

    if (wave == nullptr)
        return;

    auto audioFile = wave->getAudioFile();

    if (! audioFile.getFile().existsAsFile() && wave->usesSourceFile())
        return;

    auto show = [this] (const te::AudioFile* file)
    {
        if (thumbnail != nullptr)
            thumbnail->viewers.removeFirstMatchingValue (this);

        thumbnail.reset();

        if (file != nullptr)
        {
            thumbnail = ClipThumbnails::getInstance().get (clip->edit, *file);
            thumbnail->viewers.add (this);
        }

        repaint();
    };

    if (! audioFile.isValid())
    {
        show (nullptr);
        return;
    }

    // With takes on view the clip's own audio file is drawn; otherwise the file that is played,
    // which can be a stretched copy.
    auto shown = wave->hasAnyTakes() && wave->isShowingTakes() ? audioFile : wave->getPlaybackFile();

    // This runs after every successful proxy job, so nothing happens, not even a repaint, while
    // the right file is already shown.
    if (thumbnail == nullptr || thumbnail->thumbnail.getFile().getFile() != shown.getFile())
        show (&shown);
}

void AudioClipComponent::paint (juce::Graphics& g)
{
    // A region that has been drawn by other means skips one paint. Reading the flag clears it, so
    // it has to be set again before each such pass.
    if (std::exchange (drawnByLane, false))
        return;

    if (auto* track = clip->getTrack())
        paintRegion (g, *track, ops::getAudioTrackIndex (track) + 1);
}

juce::Range<int> AudioClipComponent::getColumnsInView (int laneWidth, double visibleLength) const
{
    // The region paints unclipped: only the part of it the view covers is drawn.
    auto start = clip->getPosition().getStart();
    // Seconds from the region's start, scaled to pixels and held to 0..width before rounding, so
    // far-off times can't overflow an int. At 50 pixels per second, a region of 200 pixels
    // starting at 10 s and a view from 12 to 32 s give 2 x 50 = 100, and 1100 cut to 200: columns
    // 100 to 200.
    auto toColumn = [&] (double t)
    {
        return juce::roundToInt (juce::jlimit (0.0, (double) getWidth(), (t - start) * laneWidth / visibleLength));
    };

    return { toColumn (editViewState.viewX1.get()), toColumn (editViewState.viewX2.get()) };
}

te::EditTimeRange AudioClipComponent::getWaveformTime (te::AudioClipBase& c, te::SmartThumbnail& thumb,
                                                       int x0, int x1, int laneWidth, double visibleLength)
{
    auto tl = pixelsToSeconds (x0, laneWidth, visibleLength);
    auto tr = pixelsToSeconds (x1, laneWidth, visibleLength);

    // Only a thumbnail of the stretched copy runs in edit time; until the copy
    // exists the thumbnail shows the source.
    auto showsStretchedCopy = c.usesTimeStretchedProxy() && thumb.getFile().getFile() != c.getAudioFile().getFile();
    return ClipPainting::getWaveformTimeRange (showsStretchedCopy, c.isLooping(), tl, tr,
                                               c.getPosition().getOffset(), c.getSpeedRatio());
}

void AudioClipComponent::paintRegion (juce::Graphics& g, te::Track& track, int audioTrackNumber)
{
    paintBody (g, audioTrackNumber);

    if (track.hidden.get())
        return;

    const int w = getWidth(), h = getHeight();
    const int laneWidth = getLaneWidth();
    const auto visible = getVisibleLength();

    // getColumnsInView() divides by the visible length, so it has to be above 0. The waveform
    // keeps 5 pixels free above and below: a height of 60 leaves 50.
    if (editViewState.drawWaveforms.get() && thumbnail != nullptr && laneWidth > 0 && visible > 0.0)
    {
        auto columns = getColumnsInView (laneWidth, visible);
        drawWaveform (g, getAudioClip(), thumbnail->thumbnail, ClipPainting::waveformColour,
                      columns.getStart(), columns.getEnd(), h - 10, laneWidth, visible);
    }

    const bool selected = ! levelMode && editViewState.selectionManager.isSelected (clip.get());

    if (! (levelMode || selected))
        return;

    // The band's handle and the selection's lines may reach past the edges.
    juce::Graphics::ScopedSaveState state (g);
    // Needed because the constructor turns JUCE's own clipping off; the saved state lifts it again
    // at the end.
    g.reduceClipRegion (getLocalBounds());

    if (levelMode)
        ClipPainting::drawLevelBand (g, w, getLevelLineY (getAudioClip().getGainDB(), h), levelHandleImage);
    else
        ClipPainting::drawSelection (g, w, h, ClipPainting::getFrameColour (audioTrackNumber),
                                     getZoneBounds (Zone::fadeInHandle), getZoneBounds (Zone::fadeOutHandle));
}

// Returns false whenever the region has to paint itself. Until the checks are over only the
// scratch list is filled, so a refusal leaves no body or columns of this region in the batch.
bool AudioClipComponent::addToBatch (ClipPainting::RegionBatch& batch, te::Track& track, int audioTrackNumber)
{
    if (audioTrackNumber <= 0 || levelMode || editViewState.selectionManager.isSelected (clip.get()))
        return false;

    const auto colour = ClipPainting::getBodyColour (audioTrackNumber);
    const auto bounds = getBounds();

    if (! batch.canAddBody (bounds, colour))
        return false;

    const int h = getHeight();
    const int laneWidth = getLaneWidth();
    const auto visible = getVisibleLength();
    auto* columns = static_cast<juce::RectangleList<float>*> (nullptr);

    // The same steps as paint() and drawWaveform(), collecting the columns rather than drawing them.
    if (! track.hidden.get() && editViewState.drawWaveforms.get() && thumbnail != nullptr && laneWidth > 0 && visible > 0.0)
    {
        auto& thumb = thumbnail->thumbnail;
        auto& c = getAudioClip();
        auto inView = getColumnsInView (laneWidth, visible);
        const int left = inView.getStart(), right = inView.getEnd();
        const juce::Rectangle<int> area (left, 5, right - left, h - 10);
        // The batch's clip is in lane coordinates; taking off the region's position makes it
        // local. For a region at x = 300, a clip from 250 to 500 becomes -50 to 200, so x0 starts
        // at left.
        auto clipBounds = batch.getClipBounds() - getPosition();
        const int x0 = juce::jmax (left, clipBounds.getX()), x1 = juce::jmin (right, clipBounds.getRight());

        if (x1 > x0)
        {
            auto time = getWaveformTime (c, thumb, x0, x1, laneWidth, visible);

            if (! time.isEmpty())
            {
                if (thumb.isOutOfDate())
                    return false;

                auto gains = ClipPainting::getChannelGains (c.getGainDB(), c.getPan(), thumb.getNumChannels());
                columns = &batch.getScratch();
                bool complete = true;

                // Laid out as drawWaveform() lays them out.
                ClipPainting::forEachShownChannel (thumb.getNumChannels(), area.withX (x0).withRight (x1), true, true,
                                                   gains.left, gains.right,
                                                   [&] (juce::Rectangle<int> channelArea, int channel, float gain)
                                                   {
                                                       complete = complete && thumb.addChannelColumns (*columns, clipBounds, channelArea,
                                                                                                       time, channel, gain, getX());
                                                   });

                if (! complete)
                    return false;
            }
        }
    }

    batch.addBody (bounds, colour);

    if (columns != nullptr)
        batch.addWaveformColumns (*columns);

    return true;
}

void AudioClipComponent::drawWaveform (juce::Graphics& g, te::AudioClipBase& c, te::SmartThumbnail& thumb,
                                       juce::Colour colour, int left, int right, int height,
                                       int laneWidth, double visibleLength)
{
    auto gains = ClipPainting::getChannelGains (c.getGainDB(), c.getPan(), thumb.getNumChannels());
    g.setColour (colour);

    const juce::Rectangle<int> area (left, 5, right - left, height);

    // Only the columns that can be seen: the waveform is worked out a column at a
    // time, and a region is often a few pixels of a lane's width.
    auto clip = g.getClipBounds();
    const int x0 = juce::jmax (left, clip.getX()), x1 = juce::jmin (right, clip.getRight());

    if (x1 <= x0)
        return;

    auto time = getWaveformTime (c, thumb, x0, x1, laneWidth, visibleLength);

    if (time.isEmpty())
        return;

    if (thumb.isOutOfDate())
    {
        // Centred on the part of the region that can be seen.
        auto visibleArea = g.getClipBounds().getIntersection (area);
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.drawFittedText (TRANS ("Updating..."), visibleArea.isEmpty() ? area : visibleArea,
                          juce::Justification::centred, 1, 1.0f);
        return;
    }

    // withX() moves the area and withRight() then sets its right edge: an area from 0 to 200 with
    // x0 = 40 and x1 = 120 goes to 40..240, then to 40..120, the span that time was worked out
    // for.
    ClipPainting::drawChannels (g, thumb, area.withX (x0).withRight (x1), time, true, true, gains.left, gains.right);
}

//==============================================================================
void MidiClipComponent::paint (juce::Graphics& g)
{
    ClipComponent::paint (g);

    auto* midi = dynamic_cast<te::MidiClip*> (clip.get());

    if (midi == nullptr || getParentComponent() == nullptr)
        return;

    auto& tempo = clip->edit.getTempoSequence();
    // Notes count in beats from the clip's start. Both ends are converted through the tempo
    // sequence separately, so a note across a tempo change gets its true length.
    auto clipStartBeat = tempo.timeToBeats (clip->getPosition().getStart());
    const int laneWidth = getLaneWidth();

    for (auto& note : midi->getSequence())
    {
        auto start = tempo.beatsToTime (clipStartBeat + note.startBeat);
        auto end = tempo.beatsToTime (clipStartBeat + note.startBeat + note.lengthInBeats);
        auto x1 = (float) (editViewState.timeToX (start, laneWidth) - getX());
        auto x2 = (float) (editViewState.timeToX (end, laneWidth) - getX());
        // Note 127 lies at the top and 0 at the bottom; note 64 in a height of 100 gives (1 - 64 /
        // 127) x 100, about 50.
        auto y = (1.0f - (float) note.noteNumber / 127.0f) * (float) getHeight();

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (note.velocity / 127.0f * 255.0f))));
        g.drawLine (x1, y, x2, y, 1.0f);
    }
}

//==============================================================================
RecordingClipComponent::RecordingClipComponent (te::Track::Ptr t, EditViewState& evs)
    : track (std::move (t)), editViewState (evs)
{
    startTimer (100);

    auto* audioTrack = dynamic_cast<te::AudioTrack*> (track.get());

    if (audioTrack == nullptr)
        return;

    if (auto* context = track->edit.getTransport().getCurrentPlaybackContext())
    {
        for (auto* input : context->getAllInputs())
        {
            if (! input->getTargetTracks().contains (audioTrack))
                continue;

            punchInTime = input->getPunchInTime();
            auto file = input->getRecordingFile();

            if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
                thumbnail = track->edit.engine.getRecordingThumbnailManager().getThumbnailFor (file);
        }
    }
}

RecordingClipComponent::~RecordingClipComponent()
{
    stopTimer();
}

void RecordingClipComponent::updatePosition()
{
    auto& edit = track->edit;
    auto& transport = edit.getTransport();
    auto* playhead = transport.getCurrentPlayhead();

    if (playhead == nullptr)
    {
        setBounds ({});
        return;
    }

    // A negative punch-in time stands for none, and the transport's start time is used.
    auto t1 = punchInTime >= 0.0 ? punchInTime : transport.getTimeWhenStarted();
    // Never before t1, so the length can't be negative while the playhead has not reached the
    // punch-in time.
    auto t2 = juce::jmax (playhead->getUnloopedPosition(), t1);
    auto loop = playhead->getLoopTimes();

    if (playhead->isLooping() && t2 >= loop.getEnd())
    {
        // After the first pass the region covers the loop, plus any lead-in before it: with a loop
        // from 4 to 8 s, a start at 5 gives 4 to 8 and a start at 2 gives 2 to 8.
        t1 = juce::jmin (t1, loop.getStart());
        t2 = loop.getEnd();
    }
    else if (edit.recordingPunchInOut.get())
    {
        auto range = transport.getLoopRange();
        // Only the part within the punch range is shown. With a start at 2, the playhead at 6 and
        // a range of 4 to 8, the region runs from 4 to 6; with the playhead at 3 both ends become
        // 4 and the width is 0.
        t1 = juce::jlimit (range.getStart(), range.getEnd(), t1);
        t2 = juce::jlimit (range.getStart(), range.getEnd(), t2);
    }

    auto* parent = getParentComponent();

    if (parent == nullptr)
    {
        setBounds ({});
        return;
    }

    const int laneWidth = parent->getWidth();
    // Cut to the view, so a long recording doesn't make a huge component. If it lies wholly
    // outside, x2 - x1 is negative and JUCE's setBounds() takes that as 0.
    auto x1 = editViewState.timeToX (juce::jmax (editViewState.viewX1.get(), t1), laneWidth);
    auto x2 = editViewState.timeToX (juce::jmin (editViewState.viewX2.get(), t2), laneWidth);
    const int margin = track->hidden.get() ? 10 : 6;
    setBounds (x1, margin, x2 - x1, parent->getHeight() - 2 * margin);
}

bool RecordingClipComponent::getBoundsAndTime (juce::Rectangle<int>& bounds, te::EditTimeRange& times) const
{
    auto& edit = track->edit;
    auto& transport = edit.getTransport();
    auto* playhead = transport.getCurrentPlayhead();

    // Both outputs stay untouched here; paint() passes them in empty, so no waveform is drawn.
    if (playhead == nullptr || thumbnail == nullptr)
        return false;

    auto ts = thumbnail->punchInTime;
    auto u = ts + thumbnail->getLength();
    auto t1 = ts, t2 = u;
    auto loop = playhead->getLoopTimes();
    bool wrapped = false;

    if (playhead->isLooping() && u >= loop.getEnd())
    {
        wrapped = true;
        t1 = juce::jmax (editViewState.viewX1.get(), juce::jmin (loop.getStart(), ts));
        t2 = juce::jmin (editViewState.viewX2.get(), playhead->getPosition());
    }
    else if (edit.recordingPunchInOut.get())
    {
        auto loopEnd = transport.getLoopRange().getEnd();
        t1 = juce::jlimit (ts, juce::jmax (ts, loopEnd), t1);
        t2 = juce::jlimit (ts, juce::jmax (ts, loopEnd), t2);
    }

    const int laneWidth = getParentWidth();
    auto toX = [&] (double t) { return editViewState.timeToX (t, laneWidth) - getX(); };
    auto x1 = juce::jmax (0, toX (t1));
    auto right = juce::jmin (getWidth(), toX (t2));
    bounds = { juce::jmin (x1, right), 0, juce::jmax (0, right - x1), getHeight() };

    auto loopLength = loop.getLength();
    // Turns edit time into seconds within the recording, for the latest pass. With a loop from 4
    // to 8 s, ts = 5 and u = 14, floor (10 / 4) = 2 passes are over and shift is 2 x 4 - 5 = 3:
    // the column at 5 s shows second 8 of the recording, which is unlooped time 13. An empty loop
    // counts no passes, which also avoids dividing by 0.
    auto loops = loopLength > 0.0 ? std::floor ((u - loop.getStart()) / loopLength) : 0.0;
    auto shift = loops * loopLength - ts;
    // Taken back from the rounded bounds, so the waveform's times fit the pixels it is drawn in.
    auto start = editViewState.xToTime (bounds.getX() + getX(), laneWidth) + shift;
    auto end = editViewState.xToTime (bounds.getRight() + getX(), laneWidth) + shift;
    times = { start, juce::jmax (start, end) };
    return wrapped;
}

void RecordingClipComponent::paint (juce::Graphics& g)
{
    g.setColour (ClipPainting::recordingBodyColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);

    if (! editViewState.drawWaveforms.get() || thumbnail == nullptr)
        return;

    juce::Rectangle<int> bounds;
    te::EditTimeRange times;
    getBoundsAndTime (bounds, times);

    // Under 1 pixel, or from 10000 pixels on, the body is shown without a waveform.
    if (bounds.getWidth() >= 1 && bounds.getWidth() <= 9999)
    {
        g.setColour (ClipPainting::recordingWaveformColour);
        thumbnail->thumb.drawChannels (g, bounds, times.getStart(), times.getEnd(), 1.0f);
    }
}

} // namespace Brevane
