// The timeline of a project on a real display, drawn in each language into PNG
// files for a person to look at: the ruler, several tracks (one collapsed) with
// regions, waveforms, fades and a selection, and the playhead. The pictures go
// to $VOXLANE_TEST_ARTIFACTS/timeline, or to "timeline" beside the test program.

#include <gtest/gtest.h>

#include "App/AssetManager.h"
#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "Edit/Timeline/ClipComponent.h"
#include "Edit/Timeline/EditComponent.h"
#include "Edit/Timeline/TrackComponent.h"
#include "Edit/Timeline/TrackHeaderComponent.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"
#include "Support/TestDisplay.h"

using namespace Brevane;
using namespace voxlane_test;
namespace te = tracktion_engine;

namespace
{
    juce::File picturesFolder()  { return voxlane_test::getPicturesFolder ("timeline"); }

    // Describes the clip as a state tree and lets the track build it from that. The caller gets
    // whatever insertClipWithState returns and has to check it for null before use.
    te::Clip* addFileClip (te::AudioTrack& track, const juce::File& file, double start, double length, double offset)
    {
        juce::ValueTree v (te::IDs::AUDIOCLIP);
        v.setProperty (te::IDs::name, file.getFileNameWithoutExtension(), nullptr);
        v.setProperty (te::IDs::source, file.getFullPathName(), nullptr);
        v.setProperty (te::IDs::start, start, nullptr);
        v.setProperty (te::IDs::length, length, nullptr);
        v.setProperty (te::IDs::offset, offset, nullptr);
        return track.insertClipWithState (v);
    }
}

class TimelinePictures  : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);
        assets = std::make_unique<AssetManager>();
    }

    // Undoes what the fixture set for the whole process, so a later test starts with untranslated
    // text and the default look. The desktop has to let go of lookAndFeel here, while that member
    // still exists.
    void TearDown() override
    {
        assets.reset();
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    }

    BrevaneLookAndFeel lookAndFeel;
    std::unique_ptr<AssetManager> assets;
    TestEngine engine;
    TemporaryFolder folder;
};

TEST_F (TimelinePictures, AProjectsTracksAndRegionsUnderTheRulerInEachLanguage)
{
    ProjectManager manager (&engine.get(), folder.getChildFile ("Recents.xml"));
    auto project = manager.createProject ("Show", folder.getFolder().getFullPathName(), false);
    ASSERT_NE (project, nullptr);
    auto& edit = *project->getEdit();
    auto tracks = te::getAudioTracks (edit);
    // The clips below index into this array up to tracks[4], and the lane checks count on all 12
    // rows.
    ASSERT_EQ (tracks.size(), 12);

    auto podcast = project->getPodcastFolder();
    auto host = writeSpeechLikeWav (podcast.getChildFile ("Host.wav"), 40.0, 0.2, 1);
    auto guest = writeSpeechLikeWav (podcast.getChildFile ("Guest.wav"), 40.0, 0.7, 1);
    auto music = writeSpeechLikeWav (podcast.getChildFile ("Jingle.wav"), 20.0, 0.4, 2);

    // Seven clips go in altogether, the number awaited once the timeline exists. The first ends at
    // 2 + 14 = 16 s, exactly where the second starts, so the picture shows two regions that touch.
    auto* selected = addFileClip (*tracks[0], host, 2.0, 14.0, 1.0);
    addFileClip (*tracks[0], host, 16.0, 18.0, 16.0);
    auto* faded = addFileClip (*tracks[1], guest, 6.0, 22.0, 0.0);
    addFileClip (*tracks[1], guest, 31.0, 8.0, 25.0);
    addFileClip (*tracks[2], host, 20.0, 15.0, 5.0);
    addFileClip (*tracks[4], music, 0.0, 8.0, 0.0);
    addFileClip (*tracks[4], music, 36.0, 6.0, 12.0);
    ASSERT_NE (selected, nullptr);
    ASSERT_NE (faded, nullptr);
    dynamic_cast<te::AudioClipBase&> (*faded).setFadeIn (3.0);
    dynamic_cast<te::AudioClipBase&> (*faded).setFadeOut (4.0);
    // Hidden here means collapsed: the track keeps its row, at 30 px instead of 73.
    tracks[3]->hidden = true;

    te::SelectionManager selection (*engine);
    EditComponent timeline (edit, selection);
    timeline.setSize (1400, 620);
    timeline.addToDesktop (0);
    timeline.setVisible (true);
    edit.getTransport().setCurrentPosition (21.5);

    // Rows and regions are built from posted messages, so the loop has to run before they can be
    // counted or the selection shown on them.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return timeline.getClipComponents().size() == 7; }));
    selection.selectOnly (selected);

    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        // A region that is not audio, or has no thumbnail yet, counts as unfinished, so the
        // pictures are not taken with waveforms half loaded. After 10 s the wait gives up and the
        // test fails.
        for (auto* c : timeline.getClipComponents())
            if (auto* a = dynamic_cast<AudioClipComponent*> (c); a == nullptr || a->getThumbnail() == nullptr || a->getThumbnail()->isOutOfDate())
                return false;

        return true;
    }, 10000));

    timeline.getPlayhead().update();

    // 40 s over the lanes' 1012 px: the ruler labels every 10 s.
    auto lanes = timeline.getTrackComponents();
    ASSERT_EQ (lanes.size(), 12);
    EXPECT_EQ (lanes[3]->getHeight(), 30);
    EXPECT_EQ (lanes[4]->getY(), 73 * 3 + 30);

    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        assets->setLanguageByName (language);
        ASSERT_EQ (assets->getCurrentLanguageName(), language);

        timeline.repaint();
        pumpMessagesFor (100);

        auto image = timeline.createComponentSnapshot (timeline.getLocalBounds());
        auto file = picturesFolder().getChildFile (juce::String (language) + ".png");
        savePicture (image, file);
        EXPECT_GT (file.getSize(), 5000);

        // The ruler's background, a lane's grey between regions and the playhead's line.
        EXPECT_EQ (image.getPixelAt (368 + 40, 3).getARGB(), 0xffebebebu);
        // The playhead counts x from the left of the lanes, so the 368 px of headers are added to
        // reach a pixel of the picture.
        auto px = 368 + timeline.getPlayhead().getPlayheadX();
        // Row 28 + 146 + 3 = 177 is 3 px into the third lane. A region's body starts 6 px down, so
        // this row shows the line on the bare lane even though a region spans the playhead at 21.5
        // s.
        EXPECT_EQ (image.getPixelAt (px, 28 + 73 * 2 + 3).getARGB(), 0xff044a78u);
        EXPECT_EQ (image.getPixelAt (1300, 28 + 73 * 2 + 3).getARGB(), 0xffd5d5d5u);
    }

    timeline.removeFromDesktop();
}
