#include "Export/ExportCardPreparation.h"
#include "MIDI/TransferJobs/TransferFixture.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    struct CardPreparation  : public TransferFixture
    {
        /** Prepares the card and waits for the answer on the message thread. */
        juce::File prepare (ExportCardPreparation& preparation)
        {
            std::optional<juce::File> root;
            preparation.prepare ([&root] (const juce::File& f) { root = f; });
            EXPECT_TRUE (pumpMessagesUntil ([&] { return root.has_value(); }, 60000));
            return root.value_or (juce::File ("/never"));
        }

        juce::StringArray warnings;
        std::function<void (const juce::String&)> warn = [this] (const juce::String& w) { warnings.add (w); };
    };
}

TEST_F (CardPreparation, AReadyCardGivesItsRootAndGoesBackWhenTheExportDoesNotGoAhead)
{
    ExportCardPreparation preparation (*engine, *manager, warn);
    auto root = prepare (preparation);

    EXPECT_TRUE (warnings.isEmpty());
    EXPECT_EQ (root, manager->getDeviceRoot().getLocalFile());
    EXPECT_TRUE (root.isDirectory());
    EXPECT_EQ (mixer.getCardState(), SimulatedMixer::AppWrite);

    preparation.release();
    EXPECT_TRUE (pumpMessagesUntil ([this] { return mixer.getCardState() == SimulatedMixer::Idle; }, 60000));
    expectCardHandedBack();
}

TEST_F (CardPreparation, ACardThatNeverShowsUpIsReportedAndHandsNothingOver)
{
    SimulatedMixer::Faults faults;
    faults.volumeNeverAppears = true;
    mixer.setFaults (faults);

    ExportCardPreparation preparation (*engine, *manager, warn);
    auto root = prepare (preparation);

    EXPECT_EQ (root, juce::File());
    EXPECT_EQ (warnings, juce::StringArray ({ "Cannot write to the file." }));

    // Half way to the computer, the card goes back to the mixer.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return mixer.getCardState() == SimulatedMixer::Idle; }, 60000));
}

TEST_F (CardPreparation, AVolumeThatCannotBeMountedSaysWhy)
{
    SimulatedMixer::Faults faults;
    faults.mountRefused = true;
    mixer.setFaults (faults);
    mixer.setAutomounted (false);

    ExportCardPreparation preparation (*engine, *manager, warn);
    EXPECT_EQ (prepare (preparation), juce::File());
    EXPECT_EQ (warnings, juce::StringArray ({ "Cannot write to the file.\nThe SD card could not be mounted: Not authorized to perform operation" }));
    EXPECT_TRUE (pumpMessagesUntil ([this] { return mixer.getCardState() == SimulatedMixer::Idle; }, 60000));
}

TEST_F (CardPreparation, ACardPreparedForADialogThatClosedGoesBack)
{
    {
        ExportCardPreparation preparation (*engine, *manager, warn);
        preparation.prepare ([] (const juce::File&) { ADD_FAILURE() << "handed over to a closed dialog"; });
    }

    // Whether the preparation had started when the dialog went or was taken off
    // the pool before it did, the card ends with the mixer and nothing is handed over.
    voxlane_test::pumpMessagesFor (1000);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return mixer.getCardState() == SimulatedMixer::Idle && ! mixer.isVolumeShown(); }, 60000));
    EXPECT_TRUE (warnings.isEmpty());
}

TEST_F (CardPreparation, OnePreparationAtATimeAndTheCardStaysWithTheExportItWasHandedTo)
{
    // The first preparation is held on its thread until the test lets it go.
    juce::WaitableEvent started, hold;
    auto preparation = std::make_unique<ExportCardPreparation> (*engine, *manager, warn);
    preparation->removalTimeoutMs = 50;
    preparation->beforePreparing = [&]
    {
        started.signal();
        hold.wait (30000);
    };

    int handedOver = 0;
    juce::File root;
    auto onReady = [&] (const juce::File& f)
    {
        ++handedOver;
        root = f;

        // The hand-over closes the dialog, and its preparation with it.
        preparation.reset();
    };

    ASSERT_TRUE (preparation->prepare (onReady));
    ASSERT_TRUE (started.wait (30000));
    EXPECT_TRUE (preparation->isPreparing());

    // "Execute" again while the card is being prepared: refused, not queued.
    preparation->beforePreparing = nullptr;
    EXPECT_FALSE (preparation->prepare (onReady));

    hold.signal();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return handedOver > 0; }, 60000));

    // Whatever was left on the pool has ended, and so has anything it posted
    // (a release of the card would be a job of its own): the card is still the export's.
    auto poolIsEmpty = [this] { return engine->getBackgroundJobs().pool.getNumJobs() == 0; };
    EXPECT_TRUE (pumpMessagesUntil (poolIsEmpty, 60000));
    voxlane_test::pumpMessagesFor (200);
    EXPECT_TRUE (pumpMessagesUntil (poolIsEmpty, 60000));
    EXPECT_EQ (handedOver, 1);
    EXPECT_EQ (root, manager->getDeviceRoot().getLocalFile());
    EXPECT_EQ (mixer.getCardState(), SimulatedMixer::AppWrite);
    EXPECT_TRUE (warnings.isEmpty());

    EXPECT_TRUE (runJob ([] (KettoraManager& m) { return m.releaseStorage(); }));
}
