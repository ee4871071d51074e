#pragma once

// Small edits for the edit-operation tests: named clips on a few audio tracks,
// helpers that read the results back as text, and the edit's XML for undo checks.

#include "Engine/EditingFixture.h"
#include "Project/EditOperations.h"

namespace voxlane_test
{

class EditOperationsFixture  : public EditingFixture
{
public:
    explicit EditOperationsFixture (int numAudioTracks = 3) : EditingFixture (numAudioTracks) {}

    tracktion_engine::Clip& clip (int audioTrack, const juce::String& name, double start, double end)
    {
        return addClip (track (audioTrack), start, end - start, 0.0, name);
    }

    tracktion_engine::Clip& midiClip (int audioTrack, const juce::String& name, double start, double end)
    {
        auto* c = track (audioTrack).insertNewClip (tracktion_engine::TrackItem::Type::midi, name, { start, end }, nullptr);
        jassert (c != nullptr);
        return *c;
    }

    /** The first clip of that name on any track. */
    tracktion_engine::Clip* find (const juce::String& name) const
    {
        for (auto* t : tracktion_engine::getAudioTracks (*edit))
            for (auto* c : t->getClips())
                if (c->getName() == name)
                    return c;

        return nullptr;
    }

    /** Selects the named clips, or audio tracks given as "T0", "T1"..., in that order. */
    void select (const juce::StringArray& items)
    {
        selection.deselectAll();

        for (auto& item : items)
        {
            if (item.startsWith ("T"))
                selection.addToSelection (&track (item.substring (1).getIntValue()));
            else
                selection.addToSelection (find (item));
        }
    }

    template <class ObjectType>
    static juce::String names (const juce::Array<ObjectType*>& objects)
    {
        juce::StringArray result;

        for (auto* o : objects)
            result.add (o->getName());

        return result.joinIntoString (" ");
    }

    /** Seconds to 0.1 ms, without trailing zeros. */
    static juce::String time (double t)
    {
        auto text = juce::String (t, 4);
        return text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    }

    /** The selection as clip names and "T<position>" for audio tracks, in selection order. */
    juce::String selectionSummary() const
    {
        juce::StringArray items;

        for (auto* s : selection.getSelectedObjects())
        {
            if (auto* c = dynamic_cast<tracktion_engine::Clip*> (s))
                items.add (c->getName());
            else if (auto* t = dynamic_cast<tracktion_engine::AudioTrack*> (s))
                items.add ("T" + juce::String (t->getAudioTrackNumber() - 1));
        }

        return items.joinIntoString (" ");
    }

    /** Every audio track's clips as "name start-end", tracks separated by " | ". */
    juce::String layout() const
    {
        juce::StringArray tracks;

        for (auto* t : tracktion_engine::getAudioTracks (*edit))
        {
            juce::StringArray clips;

            for (auto* c : t->getClips())
                clips.add (c->getName() + " " + time (c->getPosition().getStart()) + "-" + time (c->getPosition().getEnd()));

            tracks.add (clips.joinIntoString (", "));
        }

        return tracks.joinIntoString (" | ");
    }

    void setPlayPosition (double t)     { edit->getTransport().setCurrentPosition (t); }
};

} // namespace voxlane_test
