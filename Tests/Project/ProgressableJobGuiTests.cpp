// The progress dialog of the background jobs on a display: progress from 0 to 1
// reaches it, Cancel stops the job, and pictures of it in each language
// ($VOXLANE_TEST_ARTIFACTS/jobs, or beside the program).

#include <gtest/gtest.h>

#include "App/Dialogs/ProgressDialog.h"
#include "App/UiTestSupport.h"
#include "Project/ProgressableJob.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/TestDisplay.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    juce::File pictureFolder()  { return voxlane_test::getPicturesFolder ("jobs"); }

    // Returns null when no ProgressDialog has become modal within 3 seconds, so callers must
    // assert on the result before using it. A modal component of another type fails the cast and
    // the pumping goes on.
    ProgressDialog* waitForDialog()
    {
        ProgressDialog* found = nullptr;
        pumpMessagesUntil ([&] { return (found = dynamic_cast<ProgressDialog*> (juce::Component::getCurrentlyModalComponent())) != nullptr; }, 3000);
        return found;
    }

    /** Reports 0 and 0.5, waits, reports 1, waits again, then completes; a cancel
        ends it at whichever wait it is in. */
    struct SteppedJob  : public ProgressableJob
    {
        SteppedJob() : ProgressableJob ("SteppedJob") {}

        JobStatus runJob() override
        {
            reportProgress (0.0f);
            reportProgress (0.5f);

            if (! waitOrExit (half))
                return jobHasFinished;

            reportProgress (1.0f);

            if (! waitOrExit (full))
                return jobHasFinished;

            complete (juce::Result::ok());
            return jobHasFinished;
        }

        // Fixed at 0, so the 0.5 and 1.0 the tests wait for can come only from reportProgress().
        float getCurrentTaskProgress() override     { return 0.0f; }
        // The base class answers false, so without this override the job would not count as one
        // that can be cancelled.
        bool canCancel() const override             { return true; }

        // Each holds the job at one known progress value: half at 0.5, full at 1.0. A signal sent
        // before the job waits is remembered and ends that wait at once.
        juce::WaitableEvent half, full;

    private:
        // False means a cancel was seen and the job has already been completed with it, so
        // runJob() must return without completing again.
        bool waitOrExit (juce::WaitableEvent& e)
        {
            // The cancel flag is looked at before each 10 ms wait, so a cancel is noticed quickly.
            // After 1000 rounds, about 10 seconds, the job goes on as if signalled and does not
            // hold its pool thread for good.
            for (int i = 0; i < 1000; ++i)
            {
                if (shouldExit())
                {
                    complete (getCancelResult());
                    return false;
                }

                if (e.wait (10))
                    return true;
            }

            return true;
        }
    };

    class JobDialogOnDisplay  : public ::testing::Test
    {
    protected:
        void SetUp() override      { ui.set(); }
        void TearDown() override   { ui.clear(); }

        // The factory lambda must run before startJobWithProgressDialog() returns, since it fills
        // a local by reference. The completion lambda runs later and writes to the fixture's
        // results.
        std::shared_ptr<SteppedJob> start()
        {
            std::shared_ptr<SteppedJob> made;

            startJobWithProgressDialog (*engine, slot, [&] (JobProgressCallback p, JobCompletionCallback c)
            {
                made = std::make_shared<SteppedJob>();
                made->progressCallback = std::move (p);
                made->completionCallback = std::move (c);
                return made;
            },
            [this] (const juce::Result& r) { results.add (r.wasOk() ? "ok" : r.getErrorMessage()); });

            return made;
        }

        // Members are destroyed in reverse order, so the slot lets go of its job before the engine
        // goes away.
        ProgramLookAndStrings ui;
        TestEngine engine;
        RunningJobSlot slot;
        juce::StringArray results;
    };
}

TEST_F (JobDialogOnDisplay, ProgressFromZeroToOneReachesTheDialogWhichClosesWhenTheJobHasCompleted)
{
    auto job = start();
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);
    // Turns null when the dialog is deleted, which the raw pointer can't show.
    juce::Component::SafePointer<juce::Component> dialogAlive (dialog);

    EXPECT_EQ (dialog->getName(), "Processing...");
    EXPECT_TRUE (dialog->getContentComponent().cancelButton.isVisible());

    // The job is held at this value, so the dialog can't run past it unseen. 0.5 and 1.0 are exact
    // in binary, which makes == fit here.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return dialog->getContentComponent().progress == 0.5; }));
    job->half.signal();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return dialog->getContentComponent().progress == 1.0; }));
    EXPECT_TRUE (results.isEmpty());

    job->full.signal();
    // The test's own reference has to go, or it would keep the job alive.
    job.reset();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return results.size() > 0; }));
    pumpMessagesFor (50);

    EXPECT_EQ (results.joinIntoString ("|"), "ok");
    EXPECT_EQ (dialogAlive, nullptr);
    EXPECT_EQ (slot, nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (JobDialogOnDisplay, CancelInTheDialogStopsTheJob)
{
    // The shared pointer that start() returns dies with this statement, so expired() later tells
    // whether the program itself has let go.
    std::weak_ptr<SteppedJob> job = start();
    auto* dialog = waitForDialog();
    ASSERT_NE (dialog, nullptr);

    // triggerClick() only posts a message; the click happens in the pumping below.
    dialog->getContentComponent().cancelButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return results.size() > 0; }));
    pumpMessagesFor (50);

    EXPECT_EQ (results.joinIntoString ("|"), "canceled");
    EXPECT_TRUE (job.expired());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (JobDialogOnDisplay, PicturesOfTheDialogInEachLanguage)
{
    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        ui.assets->setLanguageByName (language);

        auto job = start();
        auto* dialog = waitForDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog->getContentComponent().progress == 0.5; }));
        pumpMessagesFor (100);

        savePicture (dialog->createComponentSnapshot (dialog->getLocalBounds()),
              pictureFolder().getChildFile (language).getChildFile ("processing.png"));

        // Both events can be signalled together, because the second stays set until the job
        // reaches its wait.
        job->half.signal();
        job->full.signal();
        job.reset();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return results.size() > 0; }));
        // A result left here would end the next language's wait before its job had completed.
        results.clear();
        pumpMessagesFor (50);
    }
}
