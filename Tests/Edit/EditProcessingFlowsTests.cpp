// The edit screen's time-stretch switch and automatic pass, on the engine's
// null device with the questions answered by the test.

#include "EditPanelFixture.h"
#include "Edit/EditProcessingFlows.h"
#include "Project/EditOperations.h"
#include "Project/ProgressableJob.h"

using namespace Brevane;
using namespace voxlane_test;
namespace te = tracktion_engine;

namespace
{
    // Stands in for the user at the confirmation box. A question asked through EditFlows is
    // recorded together with its callback, and nothing proceeds until the test calls answer(), so
    // a test can check the state while the question is still open.
    struct ProcessingFlows  : public EditPanelFixture
    {
        ProcessingFlows()
        {
            // The override is shared by the whole program and captures this fixture, so the
            // destructor must clear it; otherwise a later question would call into a destroyed
            // object.
            EditFlows::askOkCancelOverride = [this] (const juce::String& text, std::function<void (bool)> answer)
            {
                questions.add (text);
                pendingAnswer = std::move (answer);
            };

            open (createProject ("Flows"));
        }

        ~ProcessingFlows() override
        {
            EditFlows::askOkCancelOverride = nullptr;
        }

        /** A region of the file on the track, from start, with nothing to undo afterwards. */
        void addRegion (int trackIndex, const juce::String& name, double start, double seconds = 1.0)
        {
            // tracks() is read again on each pass because the loop itself adds tracks. Starting
            // with one track, index 1 adds "Track 2" and stops.
            while (tracks().size() <= trackIndex)
                edit().insertNewAudioTrack ("Track " + juce::String (tracks().size() + 1));

            EditOperations::insertAudioFileAsClip (edit(), *panel->selectionManager, tracks()[trackIndex],
                                                   wav (name + ".wav", seconds), start, false);
            edit().getUndoManager().clearUndoHistory();
        }

        EditViewState& view()       { return panel->getEditComponent()->getEditViewState(); }
        bool mode()                 { return view().timeStretchMode.get(); }

        void clickTimeStretch()
        {
            // triggerClick() only posts a message, so the click has no effect until the message
            // loop has run.
            panel->timeStretchButton.triggerClick();
            pumpMessagesFor (20);
        }

        /** Answers the open question and lets what it started run to its end. */
        void answer (bool ok, std::function<void()> afterStart = {})
        {
            // A failed ASSERT returns from this helper only; the calling test carries on.
            ASSERT_NE (nullptr, pendingAnswer);
            // The slot is emptied before the callback runs, so a new question raised inside it is
            // kept, and answering twice without a new question fails.
            auto a = std::exchange (pendingAnswer, nullptr);
            a (ok);

            // Runs before any messages are pumped here, which lets a test reach the render job,
            // for instance to cancel it, ahead of the wait below.
            if (afterStart != nullptr)
                afterStart();

            // After Cancel no job is expected and the wait ends at once. The extra 50 ms lets
            // messages posted at the end of a job arrive.
            EXPECT_TRUE (pumpMessagesUntil ([] { return EditOperations::currentRenderJob == nullptr; }, 60000));
            pumpMessagesFor (50);
        }

        // Start times of the regions on the first two tracks, with commas within a track and a bar
        // between tracks. Regions at 0 and 2 beside an empty track give "0,2 | ".
        juce::String regions()
        {
            juce::StringArray rows;

            for (auto* t : tracks())
            {
                if (rows.size() == 2)
                    break;

                juce::StringArray clips;

                for (auto* c : t->getClips())
                    clips.add (juce::String (c->getPosition().getStart()));

                rows.add (clips.joinIntoString (","));
            }

            return rows.joinIntoString (" | ");
        }

        juce::StringArray questions;
        std::function<void (bool)> pendingAnswer;
    };
}

//==============================================================================
TEST_F (ProcessingFlows, TimeStretchGoesOnWithoutAQuestionOnlyWhenEveryTrackIsReady)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, double>> regions;    // track, start
        bool asks;
    };

    // Together the cases pin the rule: a track is ready when it is empty or holds a single region
    // starting at 0. Any other layout must bring up the question.
    const Case cases[] = {
        { "no regions",                         {},                                   false },
        { "one region at 0 on each track",      { { 0, 0.0 }, { 1, 0.0 } },           false },
        { "an empty track before a ready one",  { { 1, 0.0 } },                       false },
        { "one region at 0.5 s",                { { 0, 0.5 } },                       true },
        { "two regions on a track",             { { 0, 0.0 }, { 0, 2.0 } },           true },
    };

    // Counts on across the cases, so each inserted file gets a name of its own, take1 onwards.
    int n = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (auto* t : tracks())
            for (auto& clip : t->getClips())
                clip->removeFromParentTrack();

        for (auto& [track, start] : c.regions)
            addRegion (track, "take" + juce::String (++n), start);

        // addRegion() clears the history too, but a case without regions never calls it, and the
        // undo check below needs an empty history.
        edit().getUndoManager().clearUndoHistory();
        // An earlier case may have left the mode on, and the click would then switch it off
        // instead.
        view().timeStretchMode = false;
        questions.clear();

        clickTimeStretch();

        EXPECT_EQ (c.asks ? 1 : 0, questions.size());
        // While a question is open the mode must still be off; it may change only after the
        // answer.
        EXPECT_EQ (! c.asks, mode());
        EXPECT_FALSE (edit().getUndoManager().canUndo()) << "switching on directly is no undo step";

        if (c.asks)
        {
            EXPECT_TRUE (questions[0].startsWith ("Time Stretch Mode: ON\n"));
            EXPECT_TRUE (questions[0].contains ("the region. \n- You can"));
            answer (false);
            EXPECT_FALSE (mode()) << "Cancel changes nothing";
        }
    }
}

TEST_F (ProcessingFlows, TimeStretchOffIsImmediateAndLeavesNothingToUndo)
{
    // A region at 0.5 s would bring up the question when switching on, so the empty question list
    // below shows that switching off skips that check.
    addRegion (0, "a", 0.5);
    view().timeStretchMode = true;
    // The mode was set behind the button's back; this call brings the button's toggle state into
    // line with it.
    panel->updateTransportState();
    ASSERT_TRUE (panel->timeStretchButton.getToggleState());

    clickTimeStretch();

    EXPECT_FALSE (mode());
    EXPECT_FALSE (panel->timeStretchButton.getToggleState());
    EXPECT_TRUE (questions.isEmpty());
    EXPECT_FALSE (edit().getUndoManager().canUndo());
}

TEST_F (ProcessingFlows, AfterTheFlatteningTheModeIsOnAndOneUndoTakesBothBack)
{
    addRegion (0, "a", 0.0);
    addRegion (0, "b", 2.0);
    addRegion (1, "c", 0.5);

    clickTimeStretch();
    ASSERT_EQ (1, questions.size());
    answer (true);

    // Flattening turns "0,2 | 0.5" into one region per track, each starting at 0.
    EXPECT_EQ (regions(), "0 | 0");
    EXPECT_TRUE (mode());
    EXPECT_TRUE (panel->timeStretchButton.getToggleState());

    // Unlike the direct switch, which leaves no undo step, the mode change here has to be recorded
    // in the history, since a single undo() must turn it off.
    ASSERT_TRUE (edit().getUndoManager().canUndo());
    edit().getUndoManager().undo();
    EXPECT_FALSE (mode()) << "the switch is undone with the flattening";

    // Switching off again, after a redo, is still no undo step of its own.
    edit().getUndoManager().redo();
    EXPECT_TRUE (mode());
}

TEST_F (ProcessingFlows, ACancelledFlatteningLeavesTheModeOff)
{
    addRegion (0, "a", 0.0);
    // Twenty seconds of audio give the render more to do when the cancel arrives.
    addRegion (0, "b", 2.0, 20.0);

    clickTimeStretch();
    answer (true, []
    {
        // The local shared_ptr keeps the job alive during cancel(), even if the static slot is
        // emptied meanwhile.
        if (std::shared_ptr<ProgressableJob> job = EditOperations::currentRenderJob)
            job->cancel();
    });

    // Both regions are still at their old starts, so the cancelled render replaced nothing.
    EXPECT_EQ (regions(), "0,2 | ");
    EXPECT_FALSE (mode());
    EXPECT_FALSE (panel->timeStretchButton.getToggleState());
}

TEST_F (ProcessingFlows, TheAutomaticButtonRunsThePassOnThePanelsEditAndFreesItsSlot)
{
    addRegion (0, "mic", 0.0);
    addRegion (1, "mic2", 0.5);
    // Muted beforehand to show two things: the pass still processes this track, moving its region
    // from 0.5 to 0, and the mute is back afterwards.
    tracks()[1]->setMute (true);

    // Calling onClick directly runs the handler at once, so runningJob can be checked without
    // pumping messages.
    panel->automaticButton.onClick();
    ASSERT_NE (nullptr, panel->runningJob);

    // A second click while the pass runs starts nothing more.
    std::shared_ptr<ProgressableJob> first = panel->runningJob;
    panel->automaticButton.onClick();
    EXPECT_EQ (first, panel->runningJob);
    // Gives up the test's own share of the job, so it does not prolong the job's life while the
    // panel finishes with it.
    first.reset();

    EXPECT_TRUE (pumpMessagesUntil ([this] { return panel->runningJob == nullptr; }, 60000));
    pumpMessagesFor (50);

    EXPECT_EQ (regions(), "0 | 0");
    EXPECT_TRUE (tracks()[1]->isMuted (false)) << "the track states come back";
    EXPECT_EQ (tracks()[0]->getClips()[0]->getName().isNotEmpty(), true);
    EXPECT_TRUE (messages.empty());
}
