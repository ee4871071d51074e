/*
 * Runs the export dialog through onExecute() and checks which warnings, questions and choosers
 * come up and which target reaches the export callback. DialogFixture builds an edit from XML,
 * writes small WAV files for it and gives the dialog services made of lambdas, which take their
 * replies from fixture fields and note what was asked. A test sets the replies first, then calls
 * onExecute(), then reads the recorded lists, which add up over repeated calls unless they are
 * cleared. The export callback only records its arguments, so no audio is rendered.
 */
#include <gtest/gtest.h>
#include "Export/Dialog/TabbedExportDialogComponent.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
namespace te = tracktion_engine;

namespace
{
    // "SOURCES" becomes a folder holding a.wav and b.wav; c.wav is never there.
    const char* editWithClips = R"(<EDIT projectID="0_1">
  <TRACK id="7" name="Host"><AUDIOCLIP id="30" name="a" source="SOURCES/a.wav" start="0" length="10" offset="0"/></TRACK>
  <TRACK id="8" name="Guest"><AUDIOCLIP id="31" name="b" source="SOURCES/b.wav" start="5" length="20" offset="0"/></TRACK>
  <TRACK id="9" name="Empty"/>
</EDIT>)";

    // Host holds one readable and one unreadable source side by side, so a test can tell whether
    // only the second is reported.
    const char* editWithAMissingFile = R"(<EDIT projectID="0_1">
  <TRACK id="7" name="Host"><AUDIOCLIP id="30" name="a" source="SOURCES/a.wav" start="0" length="10" offset="0"/>
                            <AUDIOCLIP id="32" name="c" source="SOURCES/c.wav" start="12" length="3" offset="0"/></TRACK>
</EDIT>)";

    const char* editWithoutClips = R"(<EDIT projectID="0_1"><TRACK id="7" name="Host"/></EDIT>)";

    /** The dialog with everything it asks answered by the test. */
    struct DialogFixture
    {
        // The model has to be passed in here and not set afterwards, because the dialog takes its
        // first poly file layout and its transfer option from it while it is being built.
        explicit DialogFixture (const char* editXml = editWithClips, int model = -1)
            : connectedModel (model)
        {
            const auto sources = folder.getFolder().getChildFile ("sources");

            for (auto name : { "a.wav", "b.wav" })
                voxlane_test::writeConstantWav (sources.getChildFile (name), { 48000.0, 1, 16, 1.0 }, 0.25f);

            // The placeholder is replaced before the XML is parsed, so the clips carry absolute
            // paths into this fixture's own folder.
            const auto xml = juce::String (editXml).replace ("SOURCES", sources.getFullPathName());
            edit = std::make_unique<te::Edit> (te::Edit::Options { *engine, juce::ValueTree::fromXml (xml), te::ProjectItemID (0, 1) });

            TabbedExportDialogComponent::Services s;
            s.showWarning = [this] (const juce::String& m) { warnings.add (m); };
            // Answers inside the call, so onExecute() has run to its end when it returns. Replies
            // are used up from the front, and an empty queue counts as "Cancel": a question the
            // test did not plan for stops the export instead of letting it through.
            s.askOkCancel = [this] (const juce::String& q, std::function<void (bool)> answer)
            {
                questions.add (q);
                answer (answers.isEmpty() ? false : answers.removeAndReturn (0));
            };
            // An empty URL, which is what chosen holds by default, plays the user cancelling the
            // chooser.
            s.chooseFile = [this] (const ExportFileChoice& c, std::function<void (const juce::URL&)> done)
            {
                choices.add (c);
                done (chosen);
            };
            // Reads the field on each call, so a test can swap the mixer while the dialog is open.
            s.connectedModel = [this] { return connectedModel; };
            s.checkCardReady = [this] { return cardReady; };
            // Hands over cardRoot at once. The two counters show whether the card was prepared at
            // all and whether it was given back after the user backed out.
            s.prepareCard = [this] (std::function<void (const juce::File&)> done) { ++cardPreparations; done (cardRoot); };
            s.releaseCard = [this] { ++cardReleases; };
            // Gives one file per track with clips, in the order of getTracksWithClips(). For the
            // default edit and a folder "out" these are "out/Show - Host.wav" and "out/Show -
            // Guest.wav".
            s.wavFilesTargets = [] (te::Edit& e, const juce::File& f)
            {
                juce::Array<juce::File> files;
                for (auto& entry : EditOperations::getTracksWithClips (e))
                    files.add (f.getChildFile ("Show - " + entry.track->getName() + ".wav"));
                return files;
            };
            s.estimateSize = [this] (const te::Edit&, const ExportOption&) { return estimate; };
            // Lets a test pick the number of parts directly, without an edit long enough to need
            // several.
            s.polyFilePartCount = [this] (const te::Edit&, const ExportOption&) { return parts; };
            s.baseName = "Show";
            s.startFolder = folder.getFolder().getChildFile ("start");

            dialog = std::make_unique<TabbedExportDialogComponent> (*edit, [this] (const ExportOption& o, const juce::URL& t)
            {
                // The options are copied as they stand at this moment, so a later change in the
                // dialog does not alter what was recorded.
                exported.add (t);
                exportedOptions.push_back (o);
            }, s);
        }

        // This is the dialog's own option object, not a copy: what a test sets here is what the
        // next onExecute() works with.
        ExportOption& option()          { return dialog->getService().option; }
        juce::File file (const juce::String& name) const   { return folder.getFolder().getChildFile (name); }

        void selectTab (int index)      { dialog->getTabBar().getTabbedButtonBar().setCurrentTabIndex (index); }

        voxlane_test::TestEngine engine;
        voxlane_test::TemporaryFolder folder;
        std::unique_ptr<te::Edit> edit;

        int connectedModel = -1;
        bool cardReady = true;
        juce::File cardRoot;
        int cardPreparations = 0, cardReleases = 0;
        juce::int64 estimate = 0;
        int parts = 1;
        juce::URL chosen;
        juce::Array<bool> answers;

        juce::StringArray warnings, questions;
        juce::Array<ExportFileChoice> choices;
        juce::Array<juce::URL> exported;
        std::vector<ExportOption> exportedOptions;

        // Declared last so that it is destroyed first: the dialog was built on *edit and its
        // lambdas use the fields above, so both must outlive it.
        std::unique_ptr<TabbedExportDialogComponent> dialog;
    };
}

// A track alone does not count as data. The refusal comes before the chooser, which is why choices
// stays empty as well.
TEST (ExportDialog, AnEmptyEditIsRefusedBeforeAnyQuestion)
{
    DialogFixture f (editWithoutClips);
    f.dialog->onExecute();

    EXPECT_EQ (f.warnings, juce::StringArray ({ "There's no data to export" }));
    EXPECT_TRUE (f.choices.isEmpty());
    EXPECT_TRUE (f.exported.isEmpty());
}

TEST (ExportDialog, AudioFilesThatCannotBeReadAreNamedAndTheExportWaitsForTheAnswer)
{
    // Each answer gets a new fixture, so the counts start from zero and can be compared with 0 or
    // 1 directly.
    for (bool goOn : { false, true })
    {
        SCOPED_TRACE (goOn);
        DialogFixture f (editWithAMissingFile);
        f.answers.add (goOn);
        // The folder "out" does not exist yet, and that alone is no reason to refuse: with a yes
        // the export still goes ahead.
        f.chosen = juce::URL (f.file ("out/Show.wav"));
        f.dialog->onExecute();

        // Asked before anything else, naming the missing file and not the one that is there.
        ASSERT_EQ (f.questions.size(), 1);
        EXPECT_TRUE (f.questions[0].contains (f.file ("sources").getFullPathName() + "\n    c.wav: ")) << f.questions[0];
        EXPECT_FALSE (f.questions[0].contains ("a.wav")) << f.questions[0];
        EXPECT_TRUE (f.questions[0].endsWith ("Export anyway?"));
        EXPECT_EQ (f.choices.size(), goOn ? 1 : 0);
        EXPECT_EQ (f.exported.size(), goOn ? 1 : 0);
    }
}

TEST (ExportDialog, TheStereoMixChooserProposesTheProjectNameWithTheFormatsExtension)
{
    struct Case { int format; const char* name; const char* pattern; };
    const Case cases[] = { { 0, "Show.wav", "*.wav" }, { 1, "Show.mp3", "*.mp3" }, { 2, "Show.mp4", "*.mp4" } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DialogFixture f;
        // Only the MP4 row depends on the picture. Its content is not a real image, so what lets
        // the row pass is that the file exists.
        auto picture = f.file ("cover.png");
        picture.replaceWithText ("x");
        f.option().stereoMixFormat = c.format;
        f.option().pictureURL = juce::URL (picture);
        f.chosen = juce::URL (f.file ("out").getChildFile (c.name));

        f.dialog->onExecute();

        ASSERT_EQ (f.choices.size(), 1);
        EXPECT_EQ (f.choices[0].title, "Export Stereo Mix");
        // The proposal joins the start folder, the base name and the extension, "start/Show.mp3"
        // for format 1. The export then gets the user's own choice under "out" unchanged.
        EXPECT_EQ (f.choices[0].initialFileOrFolder, f.file ("start").getChildFile (c.name));
        EXPECT_EQ (f.choices[0].patterns, c.pattern);
        // These tests expect this value wherever a single file is asked for, and 137 where a
        // folder is.
        EXPECT_EQ (f.choices[0].flags, 134);
        ASSERT_EQ (f.exported.size(), 1);
        EXPECT_EQ (f.exported[0], f.chosen);
        EXPECT_EQ (f.exportedOptions[0].stereoMixFormat, c.format);
        EXPECT_TRUE (f.warnings.isEmpty());
    }
}

TEST (ExportDialog, StereoMixRefusalsComeWithTheirTextsAndExportNothing)
{
    // One dialog serves all the rows, so exported has to stay empty over the whole test, while
    // warnings is cleared before each row.
    DialogFixture f;
    auto readOnly = f.file ("locked.wav");
    readOnly.replaceWithText ("old");
    readOnly.setReadOnly (true);
    f.file ("a folder").createDirectory();

    // A null warning means that no message may appear. Cancelling is the user's own decision and
    // needs no explanation.
    struct Case { const char* name; juce::URL chosen; const char* warning; };
    const Case cases[] =
    {
        { "cancelled", {}, nullptr },
        { "folder", juce::URL (f.file ("a folder")), "Target path is not a file." },
        { "read-only", juce::URL (readOnly), "Cannot write to the file." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        f.warnings.clear();
        f.chosen = c.chosen;
        f.dialog->onExecute();

        EXPECT_EQ (f.warnings, c.warning != nullptr ? juce::StringArray (c.warning) : juce::StringArray());
        EXPECT_TRUE (f.exported.isEmpty());
    }

    // An MP4 needs its picture before anything is asked.
    f.choices.clear();
    f.warnings.clear();
    f.option().stereoMixFormat = 2;
    f.option().pictureURL = juce::URL (f.file ("gone.png"));
    f.dialog->onExecute();
    EXPECT_EQ (f.warnings, juce::StringArray ({ "Image file is not found." }));
    EXPECT_TRUE (f.choices.isEmpty());

    // Write access is given back because a read-only file can resist deletion, on Windows for one,
    // when the folder is cleared away.
    readOnly.setReadOnly (false);
}

// With one part the chosen file is the target as it stands, even under a name other than the
// proposed one. With three parts the user picks only a folder, and the base name is added to it:
// "out" becomes "out/Show.wav".
TEST (ExportDialog, APolyFileOfOnePartAsksForAFileAndOfSeveralForAFolder)
{
    {
        DialogFixture f;
        f.option().exportType = 1;
        f.parts = 1;
        f.chosen = juce::URL (f.file ("Mine.wav"));
        f.dialog->onExecute();

        ASSERT_EQ (f.choices.size(), 1);
        EXPECT_EQ (f.choices[0].title, "Export PolyFile");
        EXPECT_EQ (f.choices[0].initialFileOrFolder, f.file ("start").getChildFile ("Show.wav"));
        EXPECT_EQ (f.choices[0].patterns, "*.wav");
        EXPECT_EQ (f.choices[0].flags, 134);
        EXPECT_EQ (f.exported, juce::Array<juce::URL> ({ juce::URL (f.file ("Mine.wav")) }));
    }
    {
        DialogFixture f;
        f.option().exportType = 1;
        f.parts = 3;
        f.file ("out").createDirectory();
        f.chosen = juce::URL (f.file ("out"));
        f.dialog->onExecute();

        ASSERT_EQ (f.choices.size(), 1);
        EXPECT_EQ (f.choices[0].initialFileOrFolder, f.file ("start"));
        EXPECT_EQ (f.choices[0].patterns, "");
        EXPECT_EQ (f.choices[0].flags, 137);
        // The folder is empty, so there is nothing to ask consent for.
        EXPECT_TRUE (f.questions.isEmpty());
        EXPECT_EQ (f.exported, juce::Array<juce::URL> ({ juce::URL (f.file ("out").getChildFile ("Show.wav")) }));
    }
}

TEST (ExportDialog, EarlierPartsAreListedForConsentAndLeftForTheExportToReplace)
{
    // One part is asked for as a file, several as a folder; either way the
    // export writes numbered parts beside "Show.wav" and replaces those there.
    struct Case { const char* name; int parts; bool chooseFolder; };
    // Both rows end at the same target, "out/Show.wav": the first because the user picks that
    // file, the second because the dialog adds the name to the folder.
    const Case cases[] = { { "one part", 1, false }, { "several parts", 2, true } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DialogFixture f;
        f.option().exportType = 1;
        f.parts = c.parts;
        auto out = f.file ("out");
        // "Show_12.wav" lies beyond the one or two parts of this export but still belongs to an
        // earlier set, so it has to be listed. "Show.wav" carries no part number and stays out of
        // the question.
        auto p1 = out.getChildFile ("Show_01.wav"), p12 = out.getChildFile ("Show_12.wav"), other = out.getChildFile ("Show.wav");
        ASSERT_TRUE (out.createDirectory());
        for (auto& p : { p1, p12, other })
            ASSERT_TRUE (p.replaceWithText ("earlier"));
        f.chosen = juce::URL (c.chooseFolder ? out : other);

        auto expectedQuestion = "Are you sure you want to overwrite or delete these files?\n  " + p1.getFullPathName()
                              + "\n  " + p12.getFullPathName() + "\n";

        f.answers = { false };
        f.dialog->onExecute();
        EXPECT_EQ (f.questions, juce::StringArray (expectedQuestion));
        EXPECT_TRUE (f.exported.isEmpty());

        // Agreed: nothing is deleted yet; a failed or cancelled export must leave them.
        f.answers = { true };
        f.dialog->onExecute();
        // The earlier refusal is not remembered: the second run asks again before it exports.
        EXPECT_EQ (f.questions.size(), 2);
        EXPECT_EQ (f.exported, juce::Array<juce::URL> ({ juce::URL (other) }));

        // Even after consent the contents must be untouched, which a check for existence alone
        // would not show.
        for (auto& p : { p1, p12, other })
            EXPECT_EQ (p.loadFileAsString(), "earlier") << p.getFileName();
    }
}

TEST (ExportDialog, AFolderNamedLikeAPartIsNeverDeleted)
{
    DialogFixture f;
    f.option().exportType = 1;
    f.parts = 2;
    auto out = f.file ("out");
    auto keep = out.getChildFile ("Show_05.wav").getChildFile ("keep.txt");
    // create() also makes the parent folders, so "Show_05.wav" becomes a folder with a file in it.
    keep.create();
    f.chosen = juce::URL (out);
    // A yes is waiting in the queue, so it is the dialog's own check, not a refusal by the user,
    // that stops the export.
    f.answers = { true };

    f.dialog->onExecute();

    EXPECT_EQ (f.warnings, juce::StringArray ("Cannot write to the path:\n  " + keep.getParentDirectory().getFullPathName() + "\n"));
    EXPECT_TRUE (f.questions.isEmpty());
    EXPECT_TRUE (keep.existsAsFile());
    EXPECT_TRUE (f.exported.isEmpty());
}

TEST (ExportDialog, ToTheCardTheConnectedModelMustMatchAndOldPartsNeedConsent)
{
    // Opened with a Kettora Prime: its layout, to the card.
    DialogFixture f (editWithClips, 0);
    // Model numbers and format numbers run in opposite order: model 0 gives format 1, and model 1
    // gives format 0 further down. One must not be used for the other.
    EXPECT_EQ (f.option().polyFileFormat, 1);
    EXPECT_TRUE (f.option().transferToKettora);
    f.selectTab (1);
    f.cardRoot = f.file ("card");
    auto podcast = f.cardRoot.getChildFile ("PODCAST");
    auto recording = podcast.getChildFile ("Show_01.wav");
    // This also creates the card folder and "PODCAST", since create() makes missing parents.
    recording.create();

    // A card that is not ready stops everything; its check tells the user.
    f.cardReady = false;
    f.dialog->onExecute();
    EXPECT_EQ (f.cardPreparations, 0);
    f.cardReady = true;

    // The mixer was swapped for a Kettora Lite meanwhile.
    f.connectedModel = 1;
    // The mismatch is found before the card is prepared, so there is nothing to release on this
    // path. The same run moves the page to the new model, and the next onExecute() gets past this
    // check.
    f.dialog->onExecute();
    EXPECT_EQ (f.warnings, juce::StringArray ({ "Kettora Prime is not connected." }));
    EXPECT_EQ (f.cardPreparations, 0);
    EXPECT_EQ (f.option().polyFileFormat, 0);   // the page now shows the Lite's layout

    // No chooser on the card, but what is there is listed and kept on "Cancel".
    f.answers = { false };
    f.dialog->onExecute();
    EXPECT_TRUE (f.choices.isEmpty());
    EXPECT_EQ (f.questions, juce::StringArray ("Are you sure you want to overwrite or delete these files?\n  " + recording.getFullPathName() + "\n"));
    EXPECT_TRUE (recording.existsAsFile());
    // Once the card has been prepared, backing out has to release it.
    EXPECT_EQ (f.cardReleases, 1);
    EXPECT_TRUE (f.exported.isEmpty());

    f.answers = { true };
    f.dialog->onExecute();
    EXPECT_TRUE (recording.existsAsFile());     // the export replaces it once its own parts are complete
    // The count stays at one: after consent the dialog passes the target on without releasing the
    // card, which the export still has to write to.
    EXPECT_EQ (f.cardReleases, 1);
    EXPECT_EQ (f.exported, juce::Array<juce::URL> ({ juce::URL (podcast.getChildFile ("Show.wav")) }));
    EXPECT_EQ (f.exportedOptions[0].polyFileFormat, 0);
}

TEST (ExportDialog, EveryChooserOpensOverTheDialogTheMp4PicturesToo)
{
    DialogFixture f;
    auto& picker = f.dialog->getStereoMixPage().mp4.picker;
    juce::Array<ExportFileChoice> asked;
    // The picker has a chooser hook of its own, apart from the dialog's service, so it is replaced
    // separately. The empty URL cancels the choice.
    picker.chooseFile = [&asked] (const ExportFileChoice& c, std::function<void (const juce::URL&)> done)
    {
        asked.add (c);
        done ({});
    };

    // The event is built by hand and passed straight to mouseDown(), so the test needs no visible
    // window and no real mouse.
    juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
                            1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &picker, &picker, juce::Time(), {}, juce::Time(), 1, false);
    picker.mouseDown (click);

    // The chooser is laid into its parent: the 121 x 68 picture box cannot hold it.
    ASSERT_EQ (asked.size(), 1);
    EXPECT_EQ (asked[0].parent, f.dialog.get());

    f.chosen = juce::URL (f.file ("Show.wav"));
    f.dialog->onExecute();
    ASSERT_EQ (f.choices.size(), 1);
    EXPECT_EQ (f.choices[0].parent, f.dialog.get());
}

TEST (ExportDialog, WavFilesAreCheckedBeforeTheyAreOverwritten)
{
    {
        // The marker clip keeps the edit from being refused as having no data, so the test reaches
        // the later refusal, the one about tracks.
        DialogFixture f (R"(<EDIT projectID="0_1"><TRACK id="7" name="Host"/><MARKERTRACK id="4" name="M"><MARKERCLIP id="20" name="m" start="12.5" length="1"/></MARKERTRACK></EDIT>)");
        f.option().exportType = 2;
        f.dialog->onExecute();
        EXPECT_EQ (f.warnings, juce::StringArray ({ "There's no tracks to export." }));
        EXPECT_TRUE (f.choices.isEmpty());
    }

    DialogFixture f;
    f.option().exportType = 2;
    auto out = f.file ("out");
    auto host = out.getChildFile ("Show - Host.wav"), guest = out.getChildFile ("Show - Guest.wav");
    host.create();
    guest.create();
    f.chosen = juce::URL (out);

    // One file that cannot be written stops the run before the overwrite question, and the warning
    // names only that file, not the writable one beside it.
    guest.setReadOnly (true);
    f.dialog->onExecute();
    ASSERT_EQ (f.choices.size(), 1);
    EXPECT_EQ (f.choices[0].title, "Export Wav Files");
    EXPECT_EQ (f.choices[0].flags, 137);
    EXPECT_EQ (f.warnings, juce::StringArray ("Cannot write to the path:\n  " + guest.getFullPathName() + "\n"));
    EXPECT_TRUE (f.questions.isEmpty());
    guest.setReadOnly (false);

    // The first run takes the no and the second the yes, so the same question is put twice but
    // only one export follows.
    f.answers = { false, true };
    f.dialog->onExecute();
    f.dialog->onExecute();
    auto question = "Are you sure you want to overwrite these files?\n  " + host.getFullPathName() + "\n  " + guest.getFullPathName() + "\n";
    juce::StringArray twice; twice.add (question); twice.add (question);
    EXPECT_EQ (f.questions, twice);
    // For WAV files the export receives the folder itself, not a file in it.
    EXPECT_EQ (f.exported, juce::Array<juce::URL> ({ juce::URL (out) }));
    EXPECT_TRUE (host.existsAsFile());
}
