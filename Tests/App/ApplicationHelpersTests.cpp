/*
 * Runs the application's helper functions against small tables of inputs and expected results, and
 * against real projects and edits. The time, file name and device checks loop over their cases, so
 * a new edge case is one more row. The file-in-use and track checks instead build up one project
 * or edit step by step, and each expectation there depends on the changes made before it. Files go
 * into a temporary folder, and engines are test engines local to a test.
 */
#include <gtest/gtest.h>

#include "App/Devices/DeviceReadiness.h"
#include "App/EngineHelpers.h"
#include "App/Files/ProjectFiles.h"
#include "App/TimeFormatting.h"
#include "MIDI/KettoraManager/KettoraManager.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "SoundPad/PadAssign.h"
#include "Support/TestEngine.h"

using namespace Brevane;

TEST (ApplicationHelpers, FormatTimeCutsRatherThanRounds)
{
    // Hours do not wrap at 24: 90061 s is 25 * 3600 + 61, hence "25:01:01". In 3725.678 s there is
    // 1 h, 2 min and 5 s, and the remaining .678 is cut to .67.
    struct Case { double seconds; bool hundredths; const char* expected; };
    const Case cases[] = {
        { 0.0, true, "00:00:00.00" },
        { 59.999, true, "00:00:59.99" },
        { 1.999, true, "00:00:01.99" },
        { 3600.5, false, "01:00:00" },
        { 3725.678, true, "01:02:05.67" },
        { 90061.0, false, "25:01:01" },
        // Fractions a rounding would carry into the next hundredth, second or minute.
        { 0.0199999, true, "00:00:00.01" },
        { 7.1099999, true, "00:00:07.10" },
        { 3599.9999, true, "00:59:59.99" },
        { 59.9999, false, "00:00:59" },
    };

    for (auto& c : cases)
        EXPECT_EQ (formatTime (c.seconds, c.hundredths), c.expected) << c.seconds;
}

TEST (ApplicationHelpers, UniqueFileNamesCountOnFromExistingNumbers)
{
    voxlane_test::TemporaryFolder folder;

    // These names are taken before any case runs. "a.b/x" has its dot in the folder name, so a
    // search for the extension in the whole path would split it in the wrong place.
    for (auto* existing : { "take.wav", "take(2).wav", "clip(7).wav", "plain", "a.b/x" })
    {
        auto f = folder.getChildFile (existing);
        // "a.b" does not exist yet, and the text can't be written into a missing folder.
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("x");
    }

    struct Case { const char* wanted; const char* expected; };
    // A number already in the name is continued, not nested: "clip(7).wav" becomes "clip(8).wav",
    // not "clip(7)(2).wav". For "take.wav" both the plain name and (2) are taken, so it gets (3).
    // A free name comes back unchanged.
    const Case cases[] = {
        { "take.wav", "take(3).wav" },
        { "clip(7).wav", "clip(8).wav" },
        { "new.wav", "new.wav" },
        { "plain", "plain(2)" },
        { "a.b/x", "a.b/x(2)" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.wanted);
        auto wanted = folder.getChildFile (c.wanted);
        auto unique = getUniqueFileIn (wanted.getParentDirectory(), wanted);
        EXPECT_EQ (unique, folder.getChildFile (c.expected));
        EXPECT_FALSE (unique.exists());
    }
}

TEST (ApplicationHelpers, DeviceReadinessNamesTheFirstProblem)
{
    voxlane_test::TestEngine engine;
    const auto notConnected = juce::String ("Kettora is not connected.");
    const auto noCard = juce::String ("Cannot access SD card. Please check if the SD card is not locked and inserted properly.");

    struct Case { int model; KettoraManager::SdState state; bool locked; bool forWriting; bool ready; juce::String alert; };
    // A model id of -1 is reported before any card problem, even with an empty, locked card. For
    // model 0 a locked card blocks writing but not reading. Model 1 is ready for writing in both
    // card states listed here.
    const Case cases[] = {
        { -1, KettoraManager::Idle,  false, false, false, notConnected },
        { -1, KettoraManager::Empty, true,  true,  false, notConnected },
        { 0,  KettoraManager::Empty, false, false, false, noCard },
        { 0,  KettoraManager::Idle,  true,  false, true,  {} },
        { 0,  KettoraManager::Idle,  true,  true,  false, noCard },
        { 1,  KettoraManager::None,  false, true,  true,  {} },
        { 1,  KettoraManager::AppRead, false, true, true, {} },
    };

    for (auto& c : cases)
    {
        KettoraManager manager;
        manager.currentModelId = c.model;
        manager.sdState = (juce::uint8) c.state;
        manager.writeProtected = c.locked;

        juce::StringArray alerts;
        EXPECT_EQ (checkDeviceReady (manager, c.forWriting, [&] (const juce::String& t) { alerts.add (t); }), c.ready);
        // A refusal gives exactly one alert and a ready device gives none, so the user isn't told
        // twice.
        EXPECT_EQ (alerts.size(), c.alert.isEmpty() ? 0 : 1);

        if (c.alert.isNotEmpty())
        {
            EXPECT_EQ (alerts[0], c.alert);
        }
    }
}

TEST (ApplicationHelpers, FilesStayInUseWhileTheProjectNeedsThem)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    ProjectManager manager (&engine.get(), folder.getChildFile ("Recents.xml"));
    auto project = manager.createProject ("Show", folder.getFolder().getFullPathName(), false);

    // The test doesn't write take.wav: the answer must come from what the project refers to, not
    // from what is on disk.
    auto take = project->getPodcastFolder().getChildFile ("take.wav");
    auto* track = tracktion_engine::getAudioTracks (*project->getEdit()).getFirst();
    auto clip = track->insertWaveClip ("take", take, { { 0.0, 1.0 }, 0.0 }, false);

    EXPECT_FALSE (isFileInUse (nullptr, take.getFullPathName()));
    EXPECT_TRUE (isFileInUse (project.get(), take.getFullPathName()));

    // Deleted from the edit, but referenced since the project was opened.
    clip->removeFromParentTrack();
    EXPECT_FALSE (isFileInUse (project.get(), take.getFullPathName()));
    project->addReferencedFile (take.getFullPathName(), false);
    EXPECT_TRUE (isFileInUse (project.get(), take.getFullPathName()));

    auto bell = project->getSoundPadFolder().getChildFile ("bell.wav");
    EXPECT_FALSE (isFileInUse (project.get(), bell.getFullPathName()));
    // The pad stores the bare file name, while the question is asked with the full path, so the
    // two must be matched through the sound pad folder.
    project->getPadAssign()->getBanks()[2]->getPads()[5]->state.setProperty ("filename", "bell.wav", nullptr);
    EXPECT_TRUE (isFileInUse (project.get(), bell.getFullPathName()));
}

TEST (EngineHelpers, GetOrInsertAudioTrackAtAppendsOnlyWhatIsMissing)
{
    voxlane_test::TestEngine engine;
    tracktion_engine::Edit edit ({ *engine, {}, {} });

    edit.ensureNumberOfAudioTracks (1);
    // The index counts from 0: with one track present, index 3 adds three more and returns track
    // number 4.
    auto* fourth = getOrInsertAudioTrackAt (edit, 3);
    ASSERT_NE (fourth, nullptr);
    EXPECT_EQ (tracktion_engine::getAudioTracks (edit).size(), 4);
    EXPECT_EQ (fourth->getAudioTrackNumber(), 4);

    edit.ensureNumberOfAudioTracks (12);
    // With enough tracks present, the same track comes back and the count stays at 12. A negative
    // index gives null and must be checked for by the caller.
    EXPECT_EQ (getOrInsertAudioTrackAt (edit, 3), fourth);
    EXPECT_EQ (tracktion_engine::getAudioTracks (edit).size(), 12);
    EXPECT_EQ (getOrInsertAudioTrackAt (edit, -1), nullptr);
}
