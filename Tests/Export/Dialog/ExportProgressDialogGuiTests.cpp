// The export progress dialog on a display: it closes at the first poll after
// the job has finished, Cancel only asks the job to stop, an unchanged value
// repaints nothing, and pictures of it in each language
// ($VOXLANE_TEST_ARTIFACTS/export, or beside the program).

#include <gtest/gtest.h>

#include "App/UiTestSupport.h"
#include "Export/ExportLaunch.h"
#include "Export/Dialog/ExportProgressDialog.h"
#include "Support/MessagePump.h"
#include "Support/TestDisplay.h"
#include "Support/TestEngine.h"

using namespace Brevane;
using namespace voxlane_test;
namespace te = tracktion_engine;

namespace
{
    /** A job the test drives by hand: its progress, and when it has finished. */
    class HandJob  : public IExportJobBase
    {
    public:
        // The status is set to rendering at construction, so the dialog sees a job under way even
        // in the tests that never start run().
        HandJob() : IExportJobBase ("Hand job")         { status.setRendering(); }

        float getCurrentTaskProgress() override         { return progress.load(); }
        // A stop request outranks the stored status: after Cancel the state reads cancelled even
        // while the job has not finished.
        ExportJobState getState() const override        { return shouldExit() ? ExportJobState::cancelled : status.getState(); }
        juce::String getErrorMessage() const override   { return {}; }
        bool canCancel() const override                 { return true; }

        std::atomic<float> progress { 0.0f };

    private:
        ExportJobStatus status;

        ExportJobStatus& getStatus() override           { return status; }
        void cleanUp() override                         {}

        void run() override
        {
            // Nothing but a stop request ends the job, and it is looked for about every 5 ms.
            while (! shouldExit())
                juce::Thread::sleep (5);
        }
    };

    class ExportProgressOnDisplay  : public ::testing::Test
    {
    protected:
        void SetUp() override      { ui.set(); }
        void TearDown() override   { ui.clear(); }

        // The dialog is allocated here and no test deletes it: it goes away by itself once it sees
        // the job finished, which is why the tests watch it through a SafePointer. It keeps a
        // plain pointer to the job, so the job must outlive it.
        ExportProgressDialog* show (HandJob& job)
        {
            auto* dialog = new ExportProgressDialog (TRANS ("Exporting..."), &job, [this] { ++finishedCalls; });
            // The last argument keeps the modal manager from deleting the dialog when the modal
            // state ends; it has to stay alive while a cancelled job winds down.
            dialog->enterModalState (true, nullptr, false);
            return dialog;
        }

        ProgramLookAndStrings ui;
        int finishedCalls = 0;
    };
}

TEST_F (ExportProgressOnDisplay, LayoutOfTheContent)
{
    ExportProgressDialogContent content;
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 400, 200));
    EXPECT_EQ (content.progressBar.getBounds(), juce::Rectangle<int> (20, 55, 360, 30));
    // The button is centred across the content: (400 - 90) / 2 = 155.
    EXPECT_EQ (content.cancelButton.getBounds(), juce::Rectangle<int> (155, 115, 90, 30));
    EXPECT_EQ (content.cancelButton.getButtonText(), "Cancel");
}

TEST_F (ExportProgressOnDisplay, AJobAlreadyFinishedClosesTheDialogAtTheFirstPoll)
{
    HandJob job;
    // Finished before the dialog exists, so the first poll already has to close it. pollJob() is
    // called directly to avoid waiting for a timer.
    job.finished = true;
    juce::Component::SafePointer<ExportProgressDialog> dialog (show (job));
    ASSERT_TRUE (dialog->isCurrentlyModal());

    dialog->pollJob();
    // The poll ends the modal state and hides the window at once, but the object is still there to
    // be asked; its deletion comes later, through the message loop.
    EXPECT_FALSE (dialog->isCurrentlyModal());
    EXPECT_FALSE (dialog->isVisible());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog == nullptr; }, 2000));
    // Leaves time for a stray further poll, which would count a second finished call.
    pumpMessagesFor (250);
    EXPECT_EQ (finishedCalls, 1);
}

TEST_F (ExportProgressOnDisplay, CancelAsksTheJobToStopAndTheDialogWaitsForIt)
{
    HandJob job;
    juce::Component::SafePointer<ExportProgressDialog> dialog (show (job));

    // triggerClick() only posts a message, so both clicks are handled in the pump below. The
    // second one must not close the dialog or report the end early.
    dialog->getContentComponent().cancelButton.triggerClick();
    dialog->getContentComponent().cancelButton.triggerClick();
    pumpMessagesFor (350);

    EXPECT_TRUE (job.shouldExit());
    // Cancel ends the modal state but leaves the window up. getState() already reads cancelled at
    // this point, so what holds the dialog open is the job's finished flag, not its state.
    EXPECT_FALSE (dialog->isCurrentlyModal());
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_EQ (finishedCalls, 0);

    job.finished = true;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog == nullptr; }, 2000));
    EXPECT_EQ (finishedCalls, 1);
}

TEST_F (ExportProgressOnDisplay, OnlyANewValueRepaintsTheBar)
{
    HandJob job;
    juce::Component::SafePointer<ExportProgressDialog> dialog (show (job));
    // 0.25 and 0.5 are exact in both float and double, so the bar's value can be compared without
    // a tolerance.
    job.progress = 0.25f;

    // No messages are pumped between show() and here, so these five polls are the ones being
    // counted: the first brings in 0.25, the other four find it unchanged.
    for (int i = 0; i < 5; ++i)
        dialog->pollJob();

    EXPECT_EQ (dialog->getNumProgressRepaints(), 1);
    EXPECT_EQ (dialog->getContentComponent().progress, 0.25);

    job.progress = 0.5f;
    dialog->pollJob();
    EXPECT_EQ (dialog->getNumProgressRepaints(), 2);

    // The job lives on this stack frame and the dialog points to it, so the dialog must be gone
    // before the test returns.
    job.finished = true;
    pumpMessagesUntil ([&] { return dialog == nullptr; }, 2000);
}

TEST_F (ExportProgressOnDisplay, CancelFromTheLaunchedDialogRestoresTheEditQuietly)
{
    TestEngine engine;
    te::Edit edit (te::Edit::Options { *engine, {}, te::ProjectItemID (0, 1) });
    edit.ensureNumberOfAudioTracks (2);
    // The solo is the edit state to watch: it has to be off while the export runs and back on
    // afterwards.
    te::getAudioTracks (edit)[1]->setSolo (true);

    ExportLaunch launch;
    int reports = 0;
    launch.showResult = [&] (auto, auto&) { ++reports; };
    // The launch gets a HandJob instead of a real render, so nothing is written to the target and
    // the export goes on until it is asked to stop.
    launch.createJob = [] (auto&, auto&, auto&) -> std::shared_ptr<IExportJobBase> { return std::make_shared<HandJob>(); };
    launch.startExport (edit, {}, juce::URL (juce::File ("/tmp/x.wav")));

    ExportProgressDialog* dialog = nullptr;
    // The launch creates the dialog itself, so it is found as the current modal component. The
    // cast gives null for another kind of modal window, and the wait goes on.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (dialog = dynamic_cast<ExportProgressDialog*> (juce::Component::getCurrentlyModalComponent())) != nullptr; }, 3000));
    EXPECT_EQ (dialog->getName(), "Exporting...");
    EXPECT_FALSE (te::getAudioTracks (edit)[1]->isSolo (false));

    // After this the dialog may be deleted while messages are pumped, so the plain pointer is not
    // used again.
    dialog->closeButtonPressed();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! launch.isExporting(); }, 5000));
    EXPECT_TRUE (te::getAudioTracks (edit)[1]->isSolo (false));
    // A cancelled export ends without a call to showResult.
    EXPECT_EQ (reports, 0);
}

TEST_F (ExportProgressOnDisplay, PicturesOfTheDialogInEachLanguage)
{
    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        // Set before show(), because the title is translated when the dialog is built.
        ui.assets->setLanguageByName (language);

        HandJob job;
        job.progress = 0.42f;
        juce::Component::SafePointer<ExportProgressDialog> dialog (show (job));
        dialog->pollJob();
        pumpMessagesFor (150);

        savePicture (dialog->createComponentSnapshot (dialog->getLocalBounds()),
                     getPicturesFolder ("export").getChildFile (language).getChildFile ("export-progress.png"));

        // Each round has to see its dialog go before the job leaves scope at the end of the loop
        // body.
        job.finished = true;
        ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog == nullptr; }, 2000));
    }
}
