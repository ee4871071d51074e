// The multichannel broadcast-wave export: channel layout and content, the split
// into parts, the bext, cue and label chunks byte for byte (each part holding
// its own markers), the parts imported again, what happens to the parts of an
// earlier export, and the mixer's card.

#include "ExportJobFixture.h"
#include "Export/Jobs/PolyFileExportJob.h"
#include "MIDI/TransferJobs/ImportPolyFileThread.h"
#include "MIDI/TransferJobs/TransferFixture.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "Support/FileSizeLimit.h"
#include "Support/UnwritableFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace voxlane_test
{
namespace
{

using namespace Brevane;

// Format 1 gives the fourteen-channel layout in these tests: four mono tracks, four stereo pairs
// and the stereo mix. Format 0 gives the ten-channel one. The rate and bit depth are set to other
// values on purpose, so a job that obeyed them would fail the checks on the parts.
ExportOption polyFileOption (int format = 1)
{
    ExportOption option;
    option.exportType = ExportOption::polyFile;
    option.polyFileFormat = format;
    option.sampleRate = 44100.0;    // ignored: parts are always 48 kHz, 24 bit
    option.bitDepth = 16;
    return option;
}

/** The chunks of a RIFF/WAVE file, in file order. */
struct Chunk
{
    juce::String id;
    juce::MemoryBlock data;
};

std::vector<Chunk> readChunks (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    std::vector<Chunk> chunks;
    const auto* p = static_cast<const char*> (bytes.getData());

    // The size test comes first, so the two tags are read only when twelve bytes are there. A file
    // that is missing, short or of another type gives an empty list, and findChunk then returns
    // null.
    if (bytes.getSize() < 12 || juce::String (p, 4) != "RIFF" || juce::String (p + 8, 4) != "WAVE")
        return chunks;

    // The loop ends when fewer than eight bytes remain, because a chunk header needs four for the
    // id and four for the size.
    for (size_t pos = 12; pos + 8 <= bytes.getSize();)
    {
        const auto size = (size_t) juce::ByteOrder::littleEndianInt (p + pos + 4);
        // The size comes from the file and may claim more than is left, so the copy is cut at the
        // end of the file.
        chunks.push_back ({ juce::String (p + pos, 4), juce::MemoryBlock (p + pos + 8, juce::jmin (size, bytes.getSize() - pos - 8)) });
        // RIFF pads a chunk of odd size with one byte that the size field leaves out. A chunk of 5
        // bytes moves the position by 8 + 5 + 1 = 14; without the padding, the ids that follow
        // would be read one byte early.
        pos += 8 + size + (size & 1);
    }

    return chunks;
}

// Returns the first chunk with this id, or null. The pointer leads into the caller's vector, so it
// holds only while that vector lives and is not changed.
const Chunk* findChunk (const std::vector<Chunk>& chunks, const juce::String& id)
{
    for (auto& c : chunks)
        if (c.id == id)
            return &c;

    return nullptr;
}

juce::StringArray chunkIds (const std::vector<Chunk>& chunks)
{
    juce::StringArray ids;

    for (auto& c : chunks)
        ids.add (c.id);

    return ids;
}

// Both readers take little-endian values at any byte offset, aligned or not. They do not check the
// range, so the caller has to know that the block is long enough.
juce::uint32 u32 (const juce::MemoryBlock& b, size_t at)   { return juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + at); }
juce::uint16 u16 (const juce::MemoryBlock& b, size_t at)   { return juce::ByteOrder::littleEndianShort (static_cast<const char*> (b.getData()) + at); }

// Compares the bytes from "from" up to, but not including, from + count. The range must lie inside
// the block, and a count of zero gives true.
bool allBytesAre (const juce::MemoryBlock& b, size_t from, size_t count, char value)
{
    for (size_t i = from; i < from + count; ++i)
        if (b[i] != value)
            return false;

    return true;
}

/** The "bext" chunk as EBU Tech 3285 lays it out, field by field. */
void expectBext (const juce::MemoryBlock& bext, juce::int64 timeReference)
{
    // The offsets below rely on this exact size: 602 bytes of fixed fields, 512 of coding history
    // and 2 closing zeros make 1116. The assertion leaves only this function, so the test that
    // called it carries on.
    ASSERT_EQ (bext.getSize(), 1116u);
    const auto* p = static_cast<const char*> (bext.getData());

    EXPECT_TRUE (allBytesAre (bext, 0, 256, 0));                                    // Description
    EXPECT_EQ (juce::String (p + 256, 14), "ORVANT Voxlane");                       // Originator
    // The name takes 14 of the field's 32 bytes, and the other 18 must be zeros.
    EXPECT_TRUE (allBytesAre (bext, 256 + 14, 32 - 14, 0));
    EXPECT_TRUE (allBytesAre (bext, 288, 32, 0));                                   // OriginatorReference

    const juce::String date (p + 320, 10), time (p + 330, 8);                       // OriginationDate, -Time
    // The pattern is split into pieces because two question marks followed by a minus sign form a
    // trigraph, which some language modes turn into another character. Only the shape and the
    // digits are checked, as the values depend on when the test runs.
    EXPECT_TRUE (date.matchesWildcard ("????" "-??" "-??", false) && date.removeCharacters ("-").containsOnly ("0123456789")) << date;
    EXPECT_TRUE (time.matchesWildcard ("??:??:??", false) && time.removeCharacters (":").containsOnly ("0123456789")) << time;

    // The 64-bit frame count is stored as two 32-bit words. A part that starts at frame 47999
    // holds 47999 here and 0 in the word after it.
    EXPECT_EQ (u32 (bext, 338), (juce::uint32) (timeReference & 0xffffffff));       // TimeReference, low word first
    EXPECT_EQ (u32 (bext, 342), (juce::uint32) (timeReference >> 32));
    EXPECT_EQ (u16 (bext, 346), 0);                                                  // Version
    EXPECT_TRUE (allBytesAre (bext, 348, 64, 0));                                   // UMID
    EXPECT_TRUE (allBytesAre (bext, 412, 190, 0));                                  // reserved
    EXPECT_TRUE (allBytesAre (bext, 602, 512, ' '));                                // CodingHistory
    EXPECT_TRUE (allBytesAre (bext, 1114, 2, 0));
}

struct Marker
{
    const char* name;
    juce::uint32 offset;
};

/** "cue " with one point per marker, and "LIST" "adtl" with one "labl" each. */
void expectCuesAndLabels (const std::vector<Chunk>& chunks, const std::vector<Marker>& markers)
{
    const auto* cue = findChunk (chunks, "cue ");
    const auto* list = findChunk (chunks, "LIST");
    ASSERT_NE (cue, nullptr);
    ASSERT_NE (list, nullptr);

    // The chunk is a count of 4 bytes and then 24 bytes for each cue point, so one marker gives 28
    // bytes and two give 52. This check also keeps the reads in the loop inside the block.
    ASSERT_EQ (cue->data.getSize(), 4 + 24 * markers.size());
    EXPECT_EQ (u32 (cue->data, 0), (juce::uint32) markers.size());

    const auto* l = static_cast<const char*> (list->data.getData());
    EXPECT_EQ (juce::String (l, 4), "adtl");
    // Labels have different lengths, so their position is carried along from one to the next,
    // starting after the "adtl" tag. Cue points have a fixed size, and theirs is worked out from
    // the index.
    size_t labelPos = 4;
    juce::uint32 i = 0;

    for (auto& m : markers)
    {
        SCOPED_TRACE (m.name);
        const auto at = 4 + 24 * (size_t) i;
        // The identifier is the marker's index within this part and starts again at 0 in the next
        // part. The label further down must repeat it, since that is what ties a name to its cue
        // point.
        EXPECT_EQ (u32 (cue->data, at), i);                                          // identifier
        EXPECT_EQ (u32 (cue->data, at + 4), i);                                      // position
        EXPECT_EQ (juce::String (static_cast<const char*> (cue->data.getData()) + at + 8, 4), "data");
        EXPECT_EQ (u32 (cue->data, at + 12), 0u);                                    // chunk start
        EXPECT_EQ (u32 (cue->data, at + 16), 0u);                                    // block start
        EXPECT_EQ (u32 (cue->data, at + 20), m.offset);                              // sample offset

        // A label's tag, size and identifier take 12 bytes, which must be there before they are
        // read.
        ASSERT_LE (labelPos + 12, list->data.getSize());
        EXPECT_EQ (juce::String (l + labelPos, 4), "labl");
        const auto size = u32 (list->data, labelPos + 4);
        const auto text = juce::String (m.name);
        // The size counts the identifier, the text and its closing zero: "Intro" gives 4 + 5 + 1 =
        // 10.
        EXPECT_EQ (size, 4 + (juce::uint32) text.length() + 1);
        EXPECT_EQ (u32 (list->data, labelPos + 8), i);
        EXPECT_EQ (juce::String (l + labelPos + 12, (size_t) text.length()), text);
        EXPECT_EQ (l[labelPos + 12 + (size_t) text.length()], 0);
        // Labels are padded to an even length like other chunks. From position 4, a label of size
        // 10 leads to 4 + 8 + 10 = 22, while one of size 9 would need a padding byte to arrive at
        // the same place.
        labelPos += 8 + size + (size & 1);
        ++i;
    }
}

struct PolyFileExportTest  : public ::testing::Test, public ExportJobFixture
{
    /** Eight tracks: 1-4 from mono sources, 5-8 from stereo ones, each its own value. */
    void addEightTracks (double seconds)
    {
        // The levels run from 0.05 to 0.40 in steps of 0.05, so a channel that holds the wrong
        // track shows up by its value alone.
        for (int i = 0; i < 8; ++i)
            addTrack ("Track " + juce::String (i + 1), 0.05f * (float) (i + 1), seconds, i < 4 ? 1 : 2);
    }

    // The job is given this name but writes numbered files beside it, Show_01.wav and so on. No
    // test here expects Show.wav itself to be written.
    juce::File target = folder.getChildFile ("out/Show.wav");
};

TEST_F (PolyFileExportTest, SplitsFourteenChannelsIntoPartsWithTheirOwnTimeReference)
{
    // The length is 95999 frames, one short of an even split, so the two parts must differ by a
    // frame: 47999 and then 48000. Equal parts would not show where the odd frame goes.
    addEightTracks (95999.0 / 48000.0);
    // 0.00001 seconds is 0.48 of a frame at 48 kHz, which must come out as offset 0. The other
    // marker, at 1.5 seconds, is frame 72000 of the export and so frame 24001 of the second part.
    edit->getMarkerTrack()->insertNewClip (tracktion_engine::TrackItem::Type::marker, "Start", { 0.00001, 0.00002 }, nullptr);
    edit->getMarkerTrack()->insertNewClip (tracktion_engine::TrackItem::Type::marker, "Intro", { 1.5, 1.50001 }, nullptr);

    PolyFileExportJob job (*edit, juce::URL (target), polyFileOption());
    // The job is in the rendering state as soon as it is constructed, before it runs. The part
    // size can therefore still be set after this check.
    ASSERT_EQ (job.getState(), ExportJobState::rendering);
    EXPECT_EQ (job.getJobName(), "PolyFile Export Job");

    // 95999 frames x 14 channels x 3 bytes need two parts of at most 2016000 bytes.
    job.setMaxPartSize (2016000);
    run (job);
    ASSERT_EQ (job.getState(), ExportJobState::finished) << job.getErrorMessage();
    EXPECT_EQ (job.getCurrentTaskProgress(), 1.0f);

    EXPECT_EQ (listFileNames (target.getParentDirectory()), juce::StringArray ({ "Show_01.wav", "Show_02.wav" }));
    // The job's scratch folder must be gone after a successful export, just as the tests of failed
    // exports expect.
    EXPECT_FALSE (exportFolder().exists());

    // Tracks 1 to 4 take one channel each and tracks 5 to 8 take two, which makes 4 + 8 = 12. The
    // last two of the fourteen channels are the mix and are checked separately.
    const float expected[] = { 0.05f, 0.10f, 0.15f, 0.20f, 0.25f, 0.25f, 0.30f, 0.30f, 0.35f, 0.35f, 0.40f, 0.40f };
    const juce::int64 frames[] = { 47999, 48000 };

    // Each part holds the markers inside it, counted from its own first frame.
    const std::vector<Marker> markers[] = { { { "Start", 0 } }, { { "Intro", 72000 - 47999 } } };
    // Grows by the length of each part, so the first part must carry 0 and the second 47999. The
    // parts then join without a gap or an overlap.
    juce::int64 timeReference = 0;

    for (int part = 0; part < 2; ++part)
    {
        SCOPED_TRACE (part);
        const auto file = target.getSiblingFile ("Show_0" + juce::String (part + 1) + ".wav");

        juce::WavAudioFormat wav;
        // The reader owns the stream once it opens, and the flag has the stream deleted if opening
        // fails, so it is freed either way.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 14u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_EQ (reader->lengthInSamples, frames[part]);

        juce::AudioBuffer<float> audio (14, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

        for (int ch = 0; ch < 12; ++ch)
            EXPECT_NEAR (audio.getSample (ch, 1000), expected[ch], 0.001f) << "channel " << ch + 1;

        // The mix: both sides alike and louder than any one track.
        EXPECT_GT (audio.getSample (12, 1000), 0.4f);
        EXPECT_NEAR (audio.getSample (12, 1000), audio.getSample (13, 1000), 0.0001f);

        const auto chunks = readChunks (file);
        // The order counts as well as the presence: the broadcast, cue and label chunks must stand
        // before the audio data.
        EXPECT_EQ (chunkIds (chunks).joinIntoString ("|"), "JUNK|fmt |bext|cue |LIST|data");
        expectBext (findChunk (chunks, "bext")->data, timeReference);
        expectCuesAndLabels (chunks, markers[part]);

        timeReference += frames[part];
    }
}

TEST_F (PolyFileExportTest, TheLiteLayoutWithoutMarkersIsOnePartOfTenChannels)
{
    addEightTracks (0.5);

    PolyFileExportJob job (*edit, juce::URL (target), polyFileOption (0));
    run (job);
    ASSERT_EQ (job.getState(), ExportJobState::finished) << job.getErrorMessage();

    const auto file = target.getSiblingFile ("Show_01.wav");
    EXPECT_EQ (listFileNames (target.getParentDirectory()), juce::StringArray ("Show_01.wav"));

    const auto audio = readWav (file);
    ASSERT_EQ (audio.getNumChannels(), 10);
    // Half a second is 24000 frames at 48 kHz. At the 44.1 kHz set in the options it would be
    // 22050.
    EXPECT_EQ (audio.getNumSamples(), 24000);

    // Tracks 1, 2 mono; 5, 6, 8 stereo; then the mix.
    const float expected[] = { 0.05f, 0.10f, 0.25f, 0.25f, 0.30f, 0.30f, 0.40f, 0.40f };
    for (int ch = 0; ch < 8; ++ch)
        EXPECT_NEAR (audio.getSample (ch, 100), expected[ch], 0.001f) << "channel " << ch + 1;

    const auto chunks = readChunks (file);
    // With no markers, the cue and label chunks must be absent, not present with a count of zero.
    // The metadata checked below does state its zero counts.
    EXPECT_EQ (chunkIds (chunks).joinIntoString ("|"), "JUNK|fmt |bext|data");
    expectBext (findChunk (chunks, "bext")->data, 0);

    const auto metadata = createBWFMetadata (*edit, 0);
    EXPECT_EQ (metadata["NumCuePoints"], "0");
    EXPECT_EQ (metadata["NumCueLabels"], "0");
}

TEST_F (PolyFileExportTest, ReplacesAnEarlierExportsPartsAndNothingElse)
{
    addEightTracks (0.5);

    const auto out = target.getParentDirectory();
    out.createDirectory();
    // The new export has two parts, so parts 3 to 5 are left over from a longer one and must go.
    // Show.wav has no part number and Other_01.wav has another base name, so both must stay.
    for (auto* name : { "Show_01.wav", "Show_02.wav", "Show_03.wav", "Show_04.wav", "Show_05.wav", "Show.wav", "Other_01.wav" })
        ASSERT_TRUE (out.getChildFile (name).replaceWithText ("earlier"));

    PolyFileExportJob job (*edit, juce::URL (target), polyFileOption());
    // The whole export is 14 x 3 x 24000 = 1008000 bytes, so half of that, 504000, allows 12000
    // frames and gives two parts.
    job.setMaxPartSize (14 * 3 * 24000 / 2);
    run (job);
    ASSERT_EQ (job.getState(), ExportJobState::finished) << job.getErrorMessage();

    EXPECT_EQ (listFileNames (out), juce::StringArray ({ "Other_01.wav", "Show.wav", "Show_01.wav", "Show_02.wav" }));
    EXPECT_EQ (out.getChildFile ("Show.wav").loadFileAsString(), "earlier");
    // The earlier file was plain text, so reading fourteen channels from it proves that it was
    // replaced.
    EXPECT_EQ (readWav (out.getChildFile ("Show_02.wav")).getNumChannels(), 14);
}

TEST_F (PolyFileExportTest, AFailedCopyLeavesTheEarlierPartsAsTheyWere)
{
    addEightTracks (0.5);

    const auto out = target.getParentDirectory();
    out.createDirectory();
    // The new export would need only two parts, so Show_03.wav is one that a successful run would
    // remove. Finding it afterwards shows that nothing is removed before the copies have
    // succeeded.
    for (auto* name : { "Show_01.wav", "Show_02.wav", "Show_03.wav" })
        ASSERT_TRUE (out.getChildFile (name).replaceWithText ("earlier"));

    PolyFileExportJob job (*edit, juce::URL (target), polyFileOption());
    job.setMaxPartSize (14 * 3 * 24000 / 2);

    // The second part's copy meets a full disk after it opened.
    FullDiskFromCopy fullDisk (1, 1000);
    // Copies are counted from 0, so index 1 lets the first part be copied in full before the fault
    // begins. The test then covers a finished copy that has to be thrown away as well as a broken
    // one.
    job.beforeCopy = fullDisk.copyHook();

    run (job);
    // The fault is lifted before the results are read, so nothing below runs under it.
    ASSERT_TRUE (fullDisk.lift());

    EXPECT_EQ (job.getState(), ExportJobState::failed);
    // The message names the part that failed and not the target the user chose. The reason is
    // EFBIG, the system's error for a file that grows past its size limit, which is how the full
    // disk is imitated.
    EXPECT_EQ (job.getErrorMessage(), "Failed to copy temporary data to the target path: "
                                       + out.getChildFile ("Show_02.wav").getFullPathName() + " (" + juce::String (std::strerror (EFBIG)) + ")");

    // The list would also show partial copies left beside the parts, so it checks the tidying up
    // as well as the names.
    EXPECT_EQ (listFileNames (out), juce::StringArray ({ "Show_01.wav", "Show_02.wav", "Show_03.wav" }));
    for (auto* name : { "Show_01.wav", "Show_02.wav", "Show_03.wav" })
        EXPECT_EQ (out.getChildFile (name).loadFileAsString(), "earlier") << name;

    EXPECT_FALSE (exportFolder().exists());
}

TEST_F (PolyFileExportTest, APartThatCannotBeReplacedPutsTheEarlierPartsBack)
{
    addEightTracks (0.5);

    // Three parts: the first replaces an earlier one, the second meets a folder
    // of its name (nobody's part to replace) once every copy is complete.
    const auto out = target.getParentDirectory();
    // This also creates the "out" folder above it, which the lines below write into.
    ASSERT_TRUE (out.getChildFile ("Show_02.wav").createDirectory());
    ASSERT_TRUE (out.getChildFile ("Show_02.wav/keep.txt").replaceWithText ("someone's"));
    for (auto* name : { "Show_01.wav", "Show_04.wav" })
        ASSERT_TRUE (out.getChildFile (name).replaceWithText ("earlier"));

    PolyFileExportJob job (*edit, juce::URL (target), polyFileOption());
    // 1008000 / 3 = 336000 bytes allow 8000 frames, which gives three parts.
    job.setMaxPartSize (14 * 3 * 24000 / 3);
    run (job);

    EXPECT_EQ (job.getState(), ExportJobState::failed);
    // EISDIR is what the system reports when a file is to be moved onto a folder.
    EXPECT_EQ (job.getErrorMessage(), "Failed to copy temporary data to the target path: "
                                       + out.getChildFile ("Show_02.wav").getFullPathName() + " (" + juce::String (std::strerror (EISDIR)) + ")");

    // Show_03.wav must not be there, although its copy was complete. Show_04.wav must be, because
    // leftover parts may go only if the whole replacement succeeds.
    EXPECT_EQ (listFileNames (out), juce::StringArray ({ "Show_01.wav", "Show_02.wav", "Show_04.wav" }));
    for (auto* name : { "Show_01.wav", "Show_04.wav" })
        EXPECT_EQ (out.getChildFile (name).loadFileAsString(), "earlier") << name;

    EXPECT_EQ (out.getChildFile ("Show_02.wav/keep.txt").loadFileAsString(), "someone's");
    EXPECT_FALSE (exportFolder().exists());
}

TEST_F (PolyFileExportTest, AReadOnlyFolderNamesThePartAndTheSystemsReason)
{
    addEightTracks (0.5);
    const auto out = target.getParentDirectory();
    out.createDirectory();
    // The folder stays unwritable until the test ends, so the probe and the job both meet the same
    // condition.
    ScopedUnwritableFolder unwritable (out);

    // Folder permissions do not hold back some users, such as root, and the test would then prove
    // nothing.
    if (! unwritable.isUnwritable())
        GTEST_SKIP() << "the folder cannot be made unwritable here";

    // What the system says to a new file there, asked on its own.
    const auto probe = out.getChildFile ("probe");
    const auto fd = ::open (probe.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // Taken straight after the call, because later library calls may overwrite errno. Asking the
    // system for its reason avoids writing a fixed one into the test.
    const auto error = errno;
    ASSERT_LT (fd, 0);

    PolyFileExportJob job (*edit, juce::URL (target), polyFileOption());
    run (job);

    EXPECT_EQ (job.getState(), ExportJobState::failed);
    EXPECT_EQ (job.getErrorMessage(), "Failed to copy temporary data to the target path: "
                                       + out.getChildFile ("Show_01.wav").getFullPathName() + " (" + juce::String (std::strerror (error)) + ")");
}

TEST_F (PolyFileExportTest, AKillWhileThePartsAreReplacedLosesNothing)
{
    addEightTracks (0.5);
    const auto out = target.getParentDirectory();
    // The journal lives in a folder of its own because "out" is deleted for each case. It is
    // declared before the object that uses it, so it is destroyed after it.
    TemporaryFolder journalFolder;
    ScopedJournal journal (journalFolder.getFolder());

    struct Case
    {
        const char* name;
        // Stops are counted from 0: two for the new parts, then four for the earlier parts 3 to 6
        // that have no successor. That makes 0 to 5, so 5 is the last.
        int stopAt;             // 1: the second new part; 5: the last of the earlier parts that go
        bool byNextStart;       // else by the next export to the folder
        bool completed;
    };

    const Case cases[] = {
        { "between the moves of the second part, then the next start", 1, true, false },
        { "between the moves of the second part, then the next export", 1, false, false },
        { "every new part in place, then the next export", 5, false, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        out.deleteRecursively();
        out.createDirectory();

        // "earlier" holds the bytes from before the export and "inPlace" those of the new parts at
        // the moment of the kill. Both are declared in the loop, so no case sees the data of
        // another.
        std::map<juce::String, juce::MemoryBlock> earlier, inPlace;

        for (int i = 1; i <= 6; ++i)
        {
            // Each file gets its own text, so parts put back under each other's names would be
            // noticed.
            const auto name = "Show_0" + juce::String (i) + ".wav";
            ASSERT_TRUE (out.getChildFile (name).replaceWithText ("earlier part " + juce::String (i) + " of six"));
            out.getChildFile (name).loadFileAsData (earlier[name]);
        }

        // Two new parts; the kill comes between two moves, as the process would die.
        PolyFileExportJob job (*edit, juce::URL (target), polyFileOption());
        job.setMaxPartSize (14 * 3 * 24000 / 2);
        // Returning false makes the job stop at that point and leave the folder as it is, so the
        // repair is left to whoever comes next. The hook refers to locals of this loop pass, which
        // outlive the job.
        job.betweenMoves = [&] (int i)
        {
            if (i != c.stopAt)
                return true;

            // Read just before the stop, as the job is about to end. Only the completed case uses
            // these bytes.
            for (auto* name : { "Show_01.wav", "Show_02.wav" })
                out.getChildFile (name).loadFileAsData (inPlace[name]);

            return false;
        };

        run (job);
        // Even when the new parts are in place, the interrupted job must not claim success.
        ASSERT_NE (job.getState(), ExportJobState::finished);

        if (c.byNextStart)
        {
            // The result is the number of replacements recovered, and the journal holds exactly
            // the one that was cut short.
            EXPECT_EQ (FileSetReplacement::recoverJournalled(), 1);
        }
        else
        {
            // Constructing the job is enough to repair the folder. It never runs, so what is found
            // below comes from the recovery and not from a new export.
            PolyFileExportJob next (*edit, juce::URL (target), polyFileOption());
        }

        std::map<juce::String, juce::MemoryBlock> found;

        // This takes in files of any name, so a backup or a partial copy left behind would make
        // the comparison fail.
        for (auto& f : out.findChildFiles (juce::File::findFiles, false, "*"))
            f.loadFileAsData (found[f.getFileName()]);

        // The recovery goes one of two ways. If some new part was not yet in place, the six
        // earlier parts come back; if both were, the removal of the old ones is carried through.
        if (c.completed)
        {
            ASSERT_EQ (found.size(), 2u);
            EXPECT_TRUE (found["Show_01.wav"] == inPlace["Show_01.wav"]);
            EXPECT_TRUE (found["Show_02.wav"] == inPlace["Show_02.wav"]);
            EXPECT_EQ (readWav (out.getChildFile ("Show_02.wav")).getNumChannels(), 14);
        }
        else
        {
            // Comparing the maps checks names and contents together.
            EXPECT_TRUE (found == earlier) << listFileNames (out).joinIntoString (", ");
        }
    }
}

TEST_F (PolyFileExportTest, TheNextExportRemovesStalePartialPartsButNotARunningExports)
{
    addEightTracks (0.5);
    const auto out = target.getParentDirectory();
    out.createDirectory();

    // What an export killed while it copied left beside its parts, and someone else's.
    const auto stale = tracktion_engine::TemporaryFileManager::getTemporaryFileBeside (out.getChildFile ("Show_01.wav"));
    const auto other = tracktion_engine::TemporaryFileManager::getTemporaryFileBeside (out.getChildFile ("Other_01.wav"));
    ASSERT_TRUE (stale.replaceWithText ("half a part"));
    ASSERT_TRUE (other.replaceWithText ("half of another"));

    PolyFileExportJob job (*edit, juce::URL (target), polyFileOption());
    job.setMaxPartSize (14 * 3 * 24000 / 2);
    // The constructor does the tidying, before the job has run. The other partial file stays
    // because its name does not belong to a part of this export.
    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (other.existsAsFile());

    // Another export to the folder starts while the first part's copy waits beside it.
    juce::StringArray seen;
    // At index 1 the first part has been copied but not yet moved to its final name, because the
    // moves wait until the copies are complete. That is the moment when another export could
    // mistake it for a leftover.
    job.beforeCopy = [&] (int index)
    {
        if (index != 1)
            return;

        // Called with the very names the running export is writing, so the names alone cannot be
        // what protects its copy.
        FileSetReplacement::tidyTargetFolder (out, { "Show_01.wav", "Show_02.wav" });
        seen = listFileNames (out);
    };

    run (job);
    ASSERT_EQ (job.getState(), ExportJobState::finished) << job.getErrorMessage();
    EXPECT_TRUE (seen.contains (other.getFileName())) << seen.joinIntoString (", ");
    // The two are the first part's copy and the unrelated partial file. The second part's copy has
    // not begun.
    EXPECT_EQ (seen.size(), 2) << "the first part's copy beside its target was taken away";
    EXPECT_EQ (listFileNames (out), juce::StringArray (other.getFileName(), "Show_01.wav", "Show_02.wav"));
}

TEST_F (PolyFileExportTest, ACancelWhileCopyingLeavesTheEarlierParts)
{
    addEightTracks (0.5);
    const auto out = target.getParentDirectory();
    out.createDirectory();
    ASSERT_TRUE (out.getChildFile ("Show_01.wav").replaceWithText ("earlier"));

    PolyFileExportJob job (*edit, juce::URL (target), polyFileOption());
    job.setMaxPartSize (14 * 3 * 24000 / 2);
    // The cancel comes from inside the job after one part has been copied, so there is a finished
    // copy to clear away.
    job.beforeCopy = [&job] (int index)
    {
        if (index == 1)
            job.signalJobShouldExit();
    };

    run (job);
    EXPECT_EQ (job.getState(), ExportJobState::cancelled);
    // A cancel is the user's wish and not a failure, so there is no message to show.
    EXPECT_EQ (job.getErrorMessage(), "");
    EXPECT_EQ (listFileNames (out), juce::StringArray ("Show_01.wav"));
    EXPECT_EQ (out.getChildFile ("Show_01.wav").loadFileAsString(), "earlier");
}

TEST (PolyFileNames, AreNumberedBesideTheTarget)
{
    const juce::File folder ("/tmp/exports");
    // Only names are made here, so the folder does not have to exist. 101 of them are enough to
    // pass the step from two digits to three.
    const auto urls = makeNumberedFileURLs (juce::URL (folder.getChildFile ("Show.wav")), 101);

    ASSERT_EQ (urls.size(), 101u);
    // Index i gives number i + 1, padded to at least two digits: index 0 gives 01, index 98 gives
    // 99 and index 99 gives 100.
    const struct { size_t index; const char* name; } cases[] = {
        { 0, "Show_01.wav" }, { 1, "Show_02.wav" }, { 98, "Show_99.wav" }, { 99, "Show_100.wav" }, { 100, "Show_101.wav" },
    };

    for (auto& c : cases)
        EXPECT_EQ (urls[c.index].getLocalFile(), folder.getChildFile (c.name));

    EXPECT_TRUE (makeNumberedFileURLs (juce::URL (folder.getChildFile ("Show.wav")), 0).empty());
    // Only the last extension is set aside, so the number goes after "Show.final" and not after
    // "Show".
    EXPECT_EQ (makeNumberedFileURLs (juce::URL (folder.getChildFile ("Show.final.wav")), 1)[0].getLocalFile(),
               folder.getChildFile ("Show.final_01.wav"));
}

TEST (PolyFileMetadata, HoldsOneCuePerMarkerAtFortyEightKilohertz)
{
    ExportJobFixture f;
    auto& markers = *f.edit->getMarkerTrack();
    // As 0.48 of a frame, this must become offset 0 and still count as a marker.
    markers.insertNewClip (tracktion_engine::TrackItem::Type::marker, "Start", { 0.00001, 0.00002 }, nullptr);
    markers.insertNewClip (tracktion_engine::TrackItem::Type::marker, "Intro", { 1.5, 1.50001 }, nullptr);

    const auto metadata = createBWFMetadata (*f.edit, 0);

    const struct { const char* key; const char* value; } cases[] = {
        { "bwav description", "" }, { "bwav originator", "ORVANT Voxlane" }, { "bwav originator ref", "" },
        { "bwav time reference", "0" }, { "NumCuePoints", "2" }, { "NumCueLabels", "2" },
        { "Cue0Identifier", "0" }, { "Cue0Offset", "0" }, { "CueLabel0Text", "Start" }, { "CueLabel0Identifier", "0" },
        { "Cue1Identifier", "1" }, { "Cue1Offset", "72000" }, { "CueLabel1Text", "Intro" }, { "CueLabel1Identifier", "1" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        // Reading a key that is missing gives an empty string, which would pass for the entries
        // whose value is empty. The key itself is therefore checked first.
        EXPECT_TRUE (metadata.containsKey (c.key));
        EXPECT_EQ (metadata[c.key], c.value);
    }

    // The history field is filled with spaces and not zeros, in line with the bytes expected in
    // the written chunk.
    EXPECT_EQ (metadata["bwav coding history"], juce::String::repeatedString (" ", 512));
}

TEST (PolyFileMetadata, EachPartHoldsOnlyItsOwnMarkersFromItsFirstFrame)
{
    ExportJobFixture f;
    auto& markers = *f.edit->getMarkerTrack();

    for (auto [name, seconds] : { std::pair ("Intro", 0.5), std::pair ("Guest", 1.0), std::pair ("Break", 1.75),
                                  std::pair ("Outro", 2.5), std::pair ("Late", 4.0) })
        markers.insertNewClip (tracktion_engine::TrackItem::Type::marker, name, { seconds, seconds + 0.00001 }, nullptr);

    struct Case
    {
        const char* name;
        juce::int64 start, end;             // end -1: the last part
        juce::StringArray labels, offsets;
    };

    // Three parts of 48000 frames; "Guest" sits on the first boundary and "Late"
    // past the end of the export. An offset of 0 would read back as no marker.
    const Case cases[] = {
        { "first part", 0, 48000, { "Intro", "Guest" }, { "24000", "48000" } },
        { "middle part", 48000, 96000, { "Break" }, { "36000" } },
        { "last part", 96000, -1, { "Outro", "Late" }, { "24000", "96000" } },
        { "the whole export as one part", 0, -1, { "Intro", "Guest", "Break", "Outro", "Late" },
          { "24000", "48000", "84000", "120000", "192000" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The last part is asked for without an end, so it also takes markers that lie beyond the
        // audio. "Late" at 4.0 seconds is frame 192000, which is 96000 from the start of the last
        // part.
        const auto metadata = c.end < 0 ? createBWFMetadata (*f.edit, c.start) : createBWFMetadata (*f.edit, c.start, c.end);
        EXPECT_EQ (metadata["bwav time reference"], juce::String (c.start));
        EXPECT_EQ (metadata["NumCuePoints"], juce::String (c.labels.size()));
        EXPECT_EQ (metadata["NumCueLabels"], juce::String (c.labels.size()));

        // Collected in cue order and compared as whole lists, so a marker in the wrong part, in
        // the wrong order or counted from the wrong frame is noticed. "Break" at frame 84000 must
        // read 36000 in the part that starts at 48000.
        juce::StringArray labels, offsets;

        for (int i = 0; i < c.labels.size(); ++i)
        {
            EXPECT_EQ (metadata["Cue" + juce::String (i) + "Identifier"], juce::String (i));
            labels.add (metadata["CueLabel" + juce::String (i) + "Text"]);
            offsets.add (metadata["Cue" + juce::String (i) + "Offset"]);
        }

        EXPECT_EQ (labels, c.labels);
        EXPECT_EQ (offsets, c.offsets);
    }
}

//==============================================================================
/** Exported, then imported again as the mixer's own recordings are. */
struct PolyFileRoundTripTest  : public TransferFixture
{
    // The order of these members matters: the folder comes first because the project manager's
    // file lies in it, and members are destroyed in reverse, so the folder goes last.
    TemporaryFolder folder;
    ProjectManager projects { &engine.get(), folder.getChildFile ("Recents.xml") };
    std::unique_ptr<tracktion_engine::Edit> edit;

    PolyFileRoundTripTest()
    {
        edit = std::make_unique<tracktion_engine::Edit> (tracktion_engine::Edit::Options { *engine, {}, tracktion_engine::ProjectItemID (0, 1) });

        for (int i = 0; i < 8; ++i)
            addConstantTrack (*edit, folder.getChildFile ("sources"), "Track " + juce::String (i + 1), 0.05f * (float) (i + 1),
                              3.0, i < 4 ? 1 : 2);
    }

    std::vector<double> importMarkerTimes (const juce::File& firstPart)
    {
        auto projectsFolder = folder.getChildFile ("Projects");
        projectsFolder.createDirectory();

        ImportPolyFileThread job (false, *manager, projects);
        job.projectsFolder = projectsFolder;
        // Stands in for the file dialog and answers at once. Only the first part is handed over,
        // so the import has to find the others by itself.
        job.chooseFile = [firstPart] (const juce::File&, std::function<void (const juce::URL&)> chosen) { chosen (juce::URL (firstPart)); };
        auto r = run (job);
        // This function returns a value, so a fatal assertion cannot be used here. A failed import
        // is reported and the function goes on.
        EXPECT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();

        std::vector<double> times;
        Project project (job.getImportedProjectFile(), engine.get());

        // A project without an edit gives an empty list, and the count checked by the caller then
        // fails.
        if (auto imported = project.getEdit())
            for (auto* clip : imported->getMarkerTrack()->getClips())
                times.push_back (clip->getPosition().getStart());

        return times;
    }
};

TEST_F (PolyFileRoundTripTest, ThreePartsImportWithEachMarkerOnceAtItsTime)
{
    // One marker inside each part, and one on the boundary between the first two.
    const double times[] = { 0.5, 1.0, 1.75, 2.5 };

    // The markers share one name, so only their number and their times can tell them apart after
    // the import.
    for (auto t : times)
        edit->getMarkerTrack()->insertNewClip (tracktion_engine::TrackItem::Type::marker, "Marker", { t, t + 0.00001 }, nullptr);

    const auto target = folder.getChildFile ("out/Show.wav");
    PolyFileExportJob job (*edit, juce::URL (target), polyFileOption(), manager.get());

    // 144000 frames x 14 channels x 3 bytes: three parts of at most 2016000 bytes.
    job.setMaxPartSize (2016000);
    runExportJob (job);
    ASSERT_EQ (job.getState(), ExportJobState::finished) << job.getErrorMessage();
    ASSERT_EQ (listFileNames (target.getParentDirectory()), juce::StringArray ({ "Show_01.wav", "Show_02.wav", "Show_03.wav" }));

    auto imported = importMarkerTimes (target.getSiblingFile ("Show_01.wav"));
    // The comparison below goes by index, so the times are sorted and the order of the imported
    // clips does not matter.
    std::sort (imported.begin(), imported.end());
    // The marker at 1.0 second sits on the boundary between two parts. If both parts held it,
    // there would be five markers here, and if neither did, three.
    ASSERT_EQ (imported.size(), std::size (times));

    // One frame of tolerance allows for the rounding of times to whole frames and back.
    for (size_t i = 0; i < imported.size(); ++i)
        EXPECT_NEAR (imported[i], times[i], 1.0 / 48000.0) << "marker " << i;
}

//==============================================================================
/** The target in the card's "PODCAST" folder, prepared as the export dialog does. */
struct PolyFileToCardTest  : public TransferFixture
{
    PolyFileToCardTest()
    {
        edit = std::make_unique<tracktion_engine::Edit> (tracktion_engine::Edit::Options { *engine, {}, tracktion_engine::ProjectItemID (0, 1) });

        // A quarter of a second is 12000 frames, or 504000 bytes in fourteen channels: small
        // enough for one part and far above the 10000-byte limit some of these tests set.
        for (int i = 0; i < 8; ++i)
            addConstantTrack (*edit, sources.getFolder(), "Track " + juce::String (i + 1), 0.05f * (float) (i + 1), 0.25, i < 4 ? 1 : 2);
    }

    // The job ends with the function that runs it, so the results a test needs are taken out of it
    // first.
    struct Outcome
    {
        ExportJobState state;
        juce::String message;
        juce::File root;
    };

    /** Prepares the card, switches the faults on and exports into its "PODCAST" folder. */
    Outcome exportToCardWith (const SimulatedMixer::Faults& faults)
    {
        // The card is prepared before the faults are switched on, so they can only strike the
        // export. The log is cleared for the same reason: it then holds only what the export asked
        // of the mixer.
        EXPECT_TRUE (runJob ([] (KettoraManager& m) { return m.prepareForWriting(); }));
        const auto root = manager->getDeviceRoot().getLocalFile();
        mixer.setFaults (faults);
        mixer.clearLog();

        PolyFileExportJob job (*edit, juce::URL (root.getChildFile ("PODCAST/Show.wav")), polyFileOption(), manager.get());
        runExportJob (job);
        // Lets waiting messages be handled before the results are returned and the job is
        // destroyed.
        pump();
        return { job.getState(), job.getErrorMessage(), root };
    }

    // Declared before the edit, which plays files from this folder, so that the edit is destroyed
    // first.
    TemporaryFolder sources;
    std::unique_ptr<tracktion_engine::Edit> edit;
};

TEST_F (PolyFileToCardTest, WritesIntoThePodcastFolderAndHandsTheCardBack)
{
    ASSERT_TRUE (runJob ([] (KettoraManager& m) { return m.prepareForWriting(); }));
    const auto root = manager->getDeviceRoot().getLocalFile();
    ASSERT_TRUE (root.isDirectory());
    // An earlier second part that the new export, with its single part, has to remove from the
    // card too.
    ASSERT_TRUE (root.getChildFile ("PODCAST/Show_02.wav").replaceWithText ("earlier"));

    PolyFileExportJob job (*edit, juce::URL (root.getChildFile ("PODCAST/Show.wav")), polyFileOption(), manager.get());
    runExportJob (job);
    ASSERT_EQ (job.getState(), ExportJobState::finished) << job.getErrorMessage();
    pump();

    expectCardHandedBack();
    EXPECT_EQ (listFileNames (card ("PODCAST")), juce::StringArray ("Show_01.wav"));
    EXPECT_EQ (readWav (card ("PODCAST/Show_01.wav")).getNumChannels(), 14);
}

TEST_F (PolyFileToCardTest, AFullCardSaysSoAndIsHandedBack)
{
    ASSERT_TRUE (runJob ([] (KettoraManager& m) { return m.prepareForWriting(); }));
    const auto root = manager->getDeviceRoot().getLocalFile();
    manager->sdCapacity = 2000000;
    // Leaves 10000 bytes free by the manager's own figures, which matches the file limit set
    // below. The part needs about 504000.
    manager->sdUsed = 1990000;

    PolyFileExportJob job (*edit, juce::URL (root.getChildFile ("PODCAST/Show.wav")), polyFileOption(), manager.get());

    std::unique_ptr<ScopedFileSizeLimit> fullCard;
    // The limit starts only when the copy does. Set any earlier, it would also hit the rendering
    // into the scratch folder, and the test would fail for another reason.
    job.beforeCopy = [&fullCard] (int) { fullCard = std::make_unique<ScopedFileSizeLimit> (10000); };

    runExportJob (job);
    // The limit is taken off before the messages are handled, so the hand-back does not run under
    // it.
    fullCard.reset();
    pump();

    EXPECT_EQ (job.getState(), ExportJobState::failed);
    // The same system error gives a plain copy message when the target is on a local disk. The
    // card gets its own wording.
    EXPECT_EQ (job.getErrorMessage(), "There is not enough SD capacity.");
    expectCardHandedBack();
    EXPECT_TRUE (listFileNames (card ("PODCAST")).isEmpty());
}

TEST_F (PolyFileToCardTest, AJobThatNeverRanStillHandsTheCardBackAndLeavesNoScratchFolder)
{
    const struct { const char* name; bool failsAtCreation; } cases[] = {
        { "cancelled while queued", false },
        { "failed at creation", true },
    };

    const auto scratch = engine->getTemporaryFileManager().getTempDirectory();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (runJob ([] (KettoraManager& m) { return m.prepareForWriting(); }));
        const juce::URL target (manager->getDeviceRoot().getLocalFile().getChildFile ("PODCAST/Show.wav"));

        if (c.failsAtCreation)
        {
            // Its scratch folder cannot be made.
            scratch.createDirectory();
            // Lasts to the end of this block, so the folder can be written to again before the
            // wait for the card below.
            ScopedUnwritableFolder unwritable (scratch);

            if (! unwritable.isUnwritable())
                GTEST_SKIP() << "the folder cannot be made unwritable here";

            auto job = std::make_shared<PolyFileExportJob> (*edit, target, polyFileOption(), manager.get());
            // The error is already set when the constructor returns. The job is then dropped
            // without being run, and the card must still go back.
            EXPECT_EQ (job->getErrorMessage(), "Failed to create the export directory");
        }
        else
        {
            // Keeps the pool occupied so that the job stays in the queue and the cancel reaches it
            // before it has started.
            BusyPool busy (engine->getBackgroundJobs().pool);
            auto job = std::make_shared<PolyFileExportJob> (*edit, target, polyFileOption(), manager.get());
            // The false leaves ownership with the shared pointer, so the pool does not delete the
            // job.
            engine->getBackgroundJobs().addJob (job.get(), false);
            job->cancel();

            EXPECT_TRUE (job->finished.load());
            EXPECT_EQ (job->getState(), ExportJobState::cancelled);
            EXPECT_FALSE (scratch.getChildFile ("export").exists());
        }

        // The card is handed back in the background, so messages are handled until the mixer
        // reports Idle, for up to 60 seconds.
        EXPECT_TRUE (pumpMessagesUntil ([this] { return mixer.getCardState() == SimulatedMixer::Idle; }, 60000));
        expectCardHandedBack();
        EXPECT_FALSE (scratch.getChildFile ("export").exists());
    }
}

TEST_F (PolyFileToCardTest, ACardThatCannotBeEjectedFailsTheExportAndStaysWithTheComputer)
{
    SimulatedMixer::Faults faults;
    faults.ejectRefused = true;
    const auto outcome = exportToCardWith (faults);

    EXPECT_EQ (outcome.state, ExportJobState::failed);
    EXPECT_TRUE (outcome.message.startsWith ("The SD card could not be ejected, so the mixer did not get it back")) << outcome.message;
    // The mixer must not be asked to take the card while the computer still has it mounted. With
    // the eject refused, no request for a state may go out at all.
    EXPECT_TRUE (mixer.getStatesRequested().empty());
    EXPECT_EQ (mixer.getIdleRequestsWhileMounted(), 0);
    // The files were written before the eject failed, so they stay on the card although the export
    // counts as failed.
    EXPECT_TRUE (outcome.root.getChildFile ("PODCAST/Show_01.wav").existsAsFile());

    // With the fault removed, an ordinary release must succeed, which shows that the failed export
    // left the manager in a usable state.
    mixer.setFaults ({});
    EXPECT_TRUE (runJob ([] (KettoraManager& m) { return m.releaseStorage(); }));
    expectCardHandedBack();
}

TEST_F (PolyFileToCardTest, AMixerThatCannotTakeTheCardBackFailsTheExportAndSaysTheComputerMayHoldIt)
{
    // The mixer's ports go with the card's volume, so the Idle request goes nowhere.
    SimulatedMixer::Faults faults;
    faults.unplugsOnEject = true;
    const auto outcome = exportToCardWith (faults);

    EXPECT_EQ (outcome.state, ExportJobState::failed);
    EXPECT_EQ (outcome.message,
               "The mixer did not confirm that it took the SD card back, so the card may still be held by the computer.");
    // The eject itself worked, so the volume is gone. Only the mixer's confirmation is missing,
    // which is why the message says "may" and differs from that of a refused eject.
    EXPECT_FALSE (mixer.isVolumeShown());
    EXPECT_TRUE (card ("PODCAST/Show_01.wav").existsAsFile());
}

TEST_F (PolyFileToCardTest, ALocalExportLeavesTheCardAlone)
{
    ASSERT_TRUE (runJob ([] (KettoraManager& m) { return m.prepareForWriting(); }));
    mixer.clearLog();

    // A full disk that is not the card is not reported as a full card either.
    manager->sdCapacity = 2000000;
    manager->sdUsed = 1990000;
    PolyFileExportJob job (*edit, juce::URL (sources.getChildFile ("out/Show.wav")), polyFileOption(), manager.get());

    std::unique_ptr<ScopedFileSizeLimit> fullDisk;
    // The card's figures say that it is full while this limit stops the copy on the local disk. A
    // job that looked only at the figures would blame the card.
    job.beforeCopy = [&fullDisk] (int) { fullDisk = std::make_unique<ScopedFileSizeLimit> (10000); };

    runExportJob (job);
    fullDisk.reset();
    pump();

    EXPECT_EQ (job.getErrorMessage(), "Failed to copy temporary data to the target path: "
                                       + sources.getChildFile ("out/Show_01.wav").getFullPathName() + " (" + juce::String (std::strerror (EFBIG)) + ")");
    EXPECT_TRUE (mixer.getStatesRequested().empty());
    // The card was prepared for writing before the export and must still be in that state, as this
    // job never used it.
    EXPECT_EQ (mixer.getCardState(), SimulatedMixer::AppWrite);

    // Since the job rightly left the card alone, the test has to give it back itself.
    EXPECT_TRUE (runJob ([] (KettoraManager& m) { return m.releaseStorage(); }));
}

} // namespace
} // namespace voxlane_test
