#pragma once

// A small edit for the editing, selection and clipboard tests: audio tracks
// (after the edit's tempo and marker tracks), clips made straight from state,
// a selection and a UI hook that records warnings.

#include <gtest/gtest.h>

#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/editing/Clipboard.h"
#include "Engine/editing/ClipEditing.h"
#include "Engine/model/Edit.h"
#include "Engine/model/EditInsertPoint.h"
#include "Engine/core/IDs.h"
#include "Engine/model/tracks/MarkerTrack.h"
#include "Engine/editing/SelectableClass.h"
#include "Engine/editing/SelectionManager.h"
#include "Support/TestEngine.h"

namespace voxlane_test
{

struct RecordingUIBehaviour  : public tracktion_engine::UIBehaviour
{
    void showWarningMessage (const juce::String& message) override    { warnings.add (message); }

    void showWarningAlert (const juce::String&, const juce::String& message) override
    {
        warnings.add (message);
        alerts.add (message);
    }

    juce::StringArray warnings;     // every warning, however shown
    juce::StringArray alerts;       // those shown in a box that waits for the user
};

/** Where a clip lies: what the tests compare. */
struct Span
{
    double start, end, offset;
};

inline std::ostream& operator<< (std::ostream& os, const Span& s)
{
    return os << "{" << s.start << " - " << s.end << ", offset " << s.offset << "}";
}

inline std::unique_ptr<tracktion_engine::UIBehaviour> makeRecordingUI (RecordingUIBehaviour*& out)
{
    auto ui = std::make_unique<RecordingUIBehaviour>();
    out = ui.get();
    return ui;
}

class EditingFixture
{
public:
    explicit EditingFixture (int numAudioTracks = 1)
    {
        edit->ensureNumberOfAudioTracks (numAudioTracks);
        tracktion_engine::Clipboard::getInstance()->clear();
    }

    ~EditingFixture()
    {
        tracktion_engine::Clipboard::getInstance()->clear();
    }

    tracktion_engine::AudioTrack& track (int audioTrackIndex = 0) const
    {
        auto* t = tracktion_engine::getAudioTracks (*edit)[audioTrackIndex];
        jassert (t != nullptr);
        return *t;
    }

    tracktion_engine::Clip& addClip (tracktion_engine::ClipTrack& t, double start, double length,
                                     double offset = 0.0, const juce::String& name = "take")
    {
        using namespace tracktion_engine;
        juce::ValueTree v (IDs::AUDIOCLIP);
        v.setProperty (IDs::name, name, nullptr);
        v.setProperty (IDs::source, "Podcast/take.wav", nullptr);
        v.setProperty (IDs::start, start, nullptr);
        v.setProperty (IDs::length, length, nullptr);
        v.setProperty (IDs::offset, offset, nullptr);
        auto* c = t.insertClipWithState (v);
        jassert (c != nullptr);
        return *c;
    }

    static std::vector<Span> spansOf (const tracktion_engine::ClipTrack& t)
    {
        std::vector<Span> spans;

        for (auto* c : t.getClips())
            spans.push_back ({ c->getPosition().getStart(), c->getPosition().getEnd(), c->getPosition().getOffset() });

        return spans;
    }

    static void expectSpans (const tracktion_engine::ClipTrack& t, const std::vector<Span>& expected)
    {
        auto actual = spansOf (t);
        ASSERT_EQ (actual.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE (::testing::Message() << "clip " << i << " expected " << expected[i] << " got " << actual[i]);
            EXPECT_NEAR (actual[i].start, expected[i].start, 1.0e-9);
            EXPECT_NEAR (actual[i].end, expected[i].end, 1.0e-9);
            EXPECT_NEAR (actual[i].offset, expected[i].offset, 1.0e-9);
        }
    }

    /** Closes the undo step holding the set-up, so that undo() takes back only what follows. */
    void startNewUndoStep()                 { edit->getUndoManager().beginNewTransaction(); }

    juce::String xml() const                { return edit->state.toXmlString(); }

    /** Undoes what followed startNewUndoStep() and checks that the tree is as it was
        before; an operation that changed nothing must have recorded nothing. */
    void expectUndoRestores (const juce::String& before)
    {
        if (xml() == before)
        {
            EXPECT_EQ (edit->getUndoManager().getNumActionsInCurrentTransaction(), 0);
            return;
        }

        edit->undo();
        EXPECT_EQ (xml(), before);
    }

    RecordingUIBehaviour* ui = nullptr;
    TestEngine engine { makeRecordingUI (ui) };
    std::unique_ptr<tracktion_engine::Edit> edit = std::make_unique<tracktion_engine::Edit> (
        tracktion_engine::Edit::Options { *engine, {}, tracktion_engine::ProjectItemID (0, 1) });
    tracktion_engine::SelectionManager selection { *engine };
};

} // namespace voxlane_test
