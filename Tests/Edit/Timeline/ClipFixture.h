#pragma once

// Regions on track lanes without the rest of the edit screen: a small timeline
// of lanes 600 px wide and 73 px high under each other, one per audio track,
// showing 0 .. 60 s (10 px a second), and mouse gestures made of synthesized
// events in the timeline's coordinates.

#include "Engine/EditingFixture.h"
#include "Edit/Timeline/ClipComponent.h"
#include "Edit/Timeline/EditViewState.h"
#include "Edit/Timeline/SelectableClasses.h"
#include "Project/EditOperations.h"

namespace voxlane_test
{

class TestTimeline  : public juce::Component,
                      public Brevane::ClipComponentHost
{
public:
    TestTimeline (Brevane::EditViewState& s, tracktion_engine::Edit& e) : state (s), edit (e)
    {
        setSize (600, 73 * tracktion_engine::getAudioTracks (edit).size());
        buildLanes();
    }

    juce::Array<juce::Component*> getTrackLanes() override
    {
        juce::Array<juce::Component*> result;

        for (auto* lane : lanes)
            result.add (lane);

        return result;
    }

    void buildTracks() override
    {
        ++rebuilds;
        buildLanes();
    }

    void combineClips (const tracktion_engine::Clip::Array& clips) override
    {
        combined.add (clips);
    }

    /** The component showing a clip, or nullptr. */
    Brevane::ClipComponent* componentFor (const tracktion_engine::Clip& clip)
    {
        for (auto* c : getClipComponents())
            if (&c->getClip() == &clip)
                return c;

        return nullptr;
    }

    /** Puts every region where the engine has it, as the lanes do after a change. */
    void layOut()
    {
        for (auto* c : getClipComponents())
        {
            auto pos = c->getClip().getPosition();
            auto x1 = state.timeToX (pos.getStart(), getWidth()), x2 = state.timeToX (pos.getEnd(), getWidth());
            c->setBounds (x1, 0, x2 - x1, 73);
        }
    }

    Brevane::EditViewState& state;
    tracktion_engine::Edit& edit;
    juce::OwnedArray<juce::Component> clipComponents;
    juce::OwnedArray<juce::Component> lanes;
    juce::Array<tracktion_engine::Clip::Array> combined;
    int rebuilds = 0;

private:
    void buildLanes()
    {
        clipComponents.clear();
        lanes.clear();
        auto tracks = tracktion_engine::getAudioTracks (edit);

        for (int i = 0; i < tracks.size(); ++i)
        {
            auto* lane = lanes.add (new juce::Component());
            lane->setBounds (0, i * 73, 600, 73);
            addAndMakeVisible (lane);

            for (auto* clip : tracks[i]->getClips())
            {
                Brevane::ClipComponent* c = nullptr;

                if (dynamic_cast<tracktion_engine::AudioClipBase*> (clip) != nullptr)
                    c = new Brevane::AudioClipComponent (state, clip);
                else if (dynamic_cast<tracktion_engine::MidiClip*> (clip) != nullptr)
                    c = new Brevane::MidiClipComponent (state, clip);
                else
                    c = new Brevane::ClipComponent (state, clip);

                clipComponents.add (c);
                lane->addAndMakeVisible (c);
            }
        }

        layOut();
    }
};

/** A press, drags and a release of the main mouse button on one region, with
    positions in the timeline's coordinates. */
struct Gesture
{
    Gesture (juce::Component& top, Brevane::ClipComponent& c, juce::Point<int> at,
             juce::ModifierKeys extra = {}, bool rightButton = false)
        : timeline (top), component (c), down (at),
          mods (extra.withFlags (rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier))
    {
        component.mouseDown (event (at));
    }

    void drag (juce::Point<int> to)     { component.mouseDrag (event (to)); }

    void release (juce::Point<int> at)
    {
        component.mouseUp (event (at, juce::ModifierKeys (mods.getRawFlags() & ~juce::ModifierKeys::allMouseButtonModifiers)));
    }

    /** Drags in steps of a few pixels, as a real pointer does, then releases. */
    void dragAndRelease (juce::Point<int> to)
    {
        auto from = down;

        for (int i = 1; i <= 8; ++i)
            drag (from + (to - from) * i / 8);

        release (to);
    }

    juce::MouseEvent event (juce::Point<int> at) const     { return event (at, mods); }

    juce::MouseEvent event (juce::Point<int> at, juce::ModifierKeys m) const
    {
        auto local = component.getLocalPoint (&timeline, at).toFloat();
        auto localDown = component.getLocalPoint (&timeline, down).toFloat();
        auto now = juce::Time::getCurrentTime();

        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local, m,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &component, &component, now, localDown, now, 1, at != down);
    }

    juce::Component& timeline;
    Brevane::ClipComponent& component;
    juce::Point<int> down;
    juce::ModifierKeys mods;
};

/** An edit of audio tracks with a view of 0 .. 60 s on a timeline of lanes. */
struct ClipFixture  : public EditingFixture
{
    explicit ClipFixture (int numTracks) : EditingFixture (numTracks) {}

    /** Builds the timeline once the clips are in place. */
    TestTimeline& show()
    {
        timeline = std::make_unique<TestTimeline> (view, *edit);
        return *timeline;
    }

    Brevane::ClipComponent& componentFor (const tracktion_engine::Clip& clip)
    {
        auto* c = timeline->componentFor (clip);
        jassert (c != nullptr);
        return *c;
    }

    /** A point in the timeline: seconds across (10 px each), pixels down in a lane. */
    static juce::Point<int> at (double seconds, int lane, int y)
    {
        return { juce::roundToInt (seconds * 10.0), lane * 73 + y };
    }

    Brevane::EditViewState view { *edit, selection, nullptr };
    std::unique_ptr<TestTimeline> timeline;
};

} // namespace voxlane_test
