/*
 * Renders the edit's tracks and its stereo mix to separate temporary WAV files, interleaves them
 * into one multichannel 24-bit stream cut into numbered parts, and copies those parts to the
 * target. The constructor plans the fragments on the message thread; run then goes through
 * renderFragments, writePolyFile and copyToTarget, each stage starting only when the shared status
 * shows that the one before it succeeded. The order of the fragments fixes the order of the output
 * channels, with the mix last. Progress can be read while the job runs, through atomics and a part
 * list published before the copying state is set. cleanUp closes the readers, hands back a card
 * that held the target and removes the temporary folder.
 */
#include "PolyFileExportJob.h"
#include "ExportRenderSupport.h"
#include "FileSetReplacement.h"
#include "Engine/audio_files/SampleConversion.h"
#include "WavFilesExportJob.h"
#include "Export/ExportCardPreparation.h"
#include "MIDI/KettoraManager/KettoraManager.h"

namespace te = tracktion_engine;

namespace Brevane
{

namespace
{
    // Named speaker layouts exist here for one to eight channels; a wider file, such as ten tracks
    // plus the mix, gets plain discrete channels. The layout only shapes the header, not the order
    // of the samples.
    juce::AudioChannelSet getStandardLayout (int numChannels)
    {
        switch (numChannels)
        {
            case 1:     return juce::AudioChannelSet::mono();
            case 2:     return juce::AudioChannelSet::stereo();
            case 3:     return juce::AudioChannelSet::createLCR();
            case 4:     return juce::AudioChannelSet::quadraphonic();
            case 5:     return juce::AudioChannelSet::create5point0();
            case 6:     return juce::AudioChannelSet::create5point1();
            case 7:     return juce::AudioChannelSet::create7point0SDDS();
            case 8:     return juce::AudioChannelSet::create7point1SDDS();
            default:    return juce::AudioChannelSet::discreteChannels (numChannels);
        }
    }

    /** One part file: the WAV framework's own header for the layout and the
        metadata, less the "smpl" chunk it adds to every file with metadata (the
        mixer's format has none), then 24-bit little-endian frames. The length is
        known before the first frame, so the header is final when written. */
    class PartWriter
    {
    public:
        // Builds the header in memory and sends it to the stream only when it is complete and the
        // sizes fit; otherwise nothing is written and isOk returns false. Exactly numFrames frames
        // must follow, because the sizes are not corrected afterwards.
        PartWriter (juce::OutputStream& s, int channels, const juce::AudioChannelSet& layout,
                    const juce::StringPairArray& metadata, juce::int64 numFrames)
            : stream (s), numChannels (channels)
        {
            juce::MemoryBlock framework;

            {
                // The writer gets no samples. The inner scope destroys it, and with it the memory
                // stream it owns, so that the finished header is in the block before the chunks
                // are read from it.
                std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (new juce::MemoryOutputStream (framework, false),
                                                                                                         48000.0, layout, 24, metadata, 0));
                ok = writer != nullptr;
            }

            // Widened to 64 bits before multiplying, so a long part can't overflow: 10 channels of
            // 48000 frames take 1,440,000 bytes a second.
            const auto dataBytes = (juce::uint64) numFrames * (juce::uint64) numChannels * 3;
            juce::MemoryOutputStream chunks;
            const auto* p = static_cast<const char*> (framework.getData());

            // Starts past the 12 bytes of "RIFF", size and "WAVE", which are written anew below,
            // and needs 8 bytes left for a chunk's name and size.
            for (size_t pos = 12; ok && pos + 8 <= framework.getSize();)
            {
                const juce::String id (p + pos, 4);
                const auto size = (size_t) juce::ByteOrder::littleEndianInt (p + pos + 4);
                // RIFF chunks are padded to an even length that their size field leaves out: a
                // size of 5 takes 8 + 5 + 1 = 14 bytes.
                const auto total = 8 + size + (size & 1);

                // The framework's data chunk is empty, so the walk ends here and the real one is
                // written below with its true size.
                if (id == "data")
                    break;

                if (id != "smpl")
                    chunks.write (p + pos, juce::jmin (total, framework.getSize() - pos));

                pos += total;
            }

            // WAV sizes are 32-bit. The RIFF size adds at most 13 bytes to the chunks and the
            // samples, so the 16 kept back here stop it from wrapping round.
            ok = ok && dataBytes < 0xffffffffull - chunks.getDataSize() - 16;

            if (ok)
            {
                stream.write ("RIFF", 4);
                // Counts what follows this field: "WAVE", the copied chunks, the 8-byte data
                // header, the samples and the pad byte, if there is one.
                stream.writeInt ((int) (juce::uint32) (4 + chunks.getDataSize() + 8 + dataBytes + (dataBytes & 1)));
                stream.write ("WAVE", 4);
                stream.write (chunks.getData(), chunks.getDataSize());
                stream.write ("data", 4);
                stream.writeInt ((int) (juce::uint32) dataBytes);
                // The total is odd only when channels and frames both are: 3 channels of 5 frames
                // make 45 bytes. The pad byte has to wait until finish, after the last frame.
                padding = (dataBytes & 1) != 0;
            }
        }

        bool isOk() const noexcept      { return ok; }

        // Interleaves the first numFrames frames of the buffer, which must hold at least
        // numChannels channels. It may be called repeatedly; the byte block is kept between calls
        // and only grows.
        bool write (const juce::AudioBuffer<float>& buffer, int numFrames)
        {
            bytes.ensureSize ((size_t) numFrames * (size_t) numChannels * 3);
            auto* out = static_cast<juce::uint8*> (bytes.getData());

            for (int i = 0; i < numFrames; ++i)
            {
                for (int ch = 0; ch < numChannels; ++ch)
                {
                    // The low three bytes are stored lowest first, so 0x123456 becomes 56 34 12.
                    const auto v = te::floatToIntegerSample (buffer.getSample (ch, i), 24);
                    *out++ = (juce::uint8) (v & 0xff);
                    *out++ = (juce::uint8) ((v >> 8) & 0xff);
                    *out++ = (juce::uint8) ((v >> 16) & 0xff);
                }
            }

            return stream.write (bytes.getData(), (size_t) numFrames * (size_t) numChannels * 3);
        }

        // Call once, after the last frame. The flush pushes out what the stream still buffers, so
        // an error may show up only in the stream's status, which the caller checks next.
        bool finish()
        {
            if (padding && ! stream.writeByte (0))
                return false;

            stream.flush();
            return true;
        }

    private:
        // Held by reference, so the stream must outlive the writer.
        juce::OutputStream& stream;
        const int numChannels;
        juce::MemoryBlock bytes;
        bool ok = false, padding = false;
    };

    /** The name without its extension, as the parts are named after it. */
    juce::String getBaseName (const juce::URL& file)
    {
        return file.getLocalFile().getFileNameWithoutExtension();
    }
}

//==============================================================================
std::vector<juce::URL> makeNumberedFileURLs (const juce::URL& file, int count)
{
    // Only builds names and touches no disk: "show.wav" with a count of 2 gives "show_01.wav" and
    // "show_02.wav". The extension is ".wav" whatever the file had.
    std::vector<juce::URL> urls;
    const auto base = getBaseName (file);
    const auto parent = file.getParentURL();

    for (int n = 1; n <= count; ++n)
        urls.push_back (parent.getChildURL (base + juce::String::formatted ("_%02d", n) + ".wav"));

    return urls;
}

// Collects the markers first, because their number has to be stated in the metadata, then writes
// one cue point and one label for each.
juce::StringPairArray createBWFMetadata (te::Edit& edit, juce::int64 partStart, juce::int64 partEnd)
{
    auto metadata = juce::WavAudioFormat::createBWAVMetadata ({}, "ORVANT Voxlane", {}, juce::Time::getCurrentTime(),
                                                              partStart, juce::String::repeatedString (" ", 512));
    juce::Array<juce::int64> offsets;
    juce::StringArray labels;

    if (auto* markers = edit.getMarkerTrack())
    {
        for (auto* clip : markers->getClips())
        {
            // The cast drops the fraction of a frame: a marker at 1.5 seconds falls on frame
            // 72000.
            const auto offset = (juce::int64) (clip->getPosition().getStart() * 48000.0);
            // With a boundary at frame 100000, a marker exactly there passes the first part's
            // upper test and fails the second's lower one, so it is listed once. The first part
            // has no lower bound, which lets it keep a marker at 0.
            const bool inside = partStart == 0 ? offset <= partEnd : (offset > partStart && offset <= partEnd);

            if (! inside)
                continue;

            offsets.add (offset - partStart);
            labels.add (clip->getName());
        }
    }

    metadata.set ("NumCuePoints", juce::String (offsets.size()));
    metadata.set ("NumCueLabels", juce::String (offsets.size()));

    for (int i = 0; i < offsets.size(); ++i)
    {
        // The keys are those the framework's WAV writer looks up by number. A label belongs to the
        // cue with the same identifier, so both use i.
        const auto cue = "Cue" + juce::String (i);
        const auto label = "CueLabel" + juce::String (i);
        metadata.set (cue + "Identifier", juce::String (i));
        metadata.set (cue + "Offset", juce::String (offsets[i]));
        metadata.set (label + "Text", labels[i]);
        metadata.set (label + "Identifier", juce::String (i));
    }

    return metadata;
}

//==============================================================================
PolyFileExportJob::PolyFileExportJob (te::Edit& e, const juce::URL& t, const ExportOption& o, KettoraManager* m)
    : IExportJobBase ("PolyFile Export Job"), engine (e.engine), edit (&e), target (t), option (o),
      mixer (m != nullptr ? m : findApplicationKettoraManager())
{
    // The edit and the mixer are kept as plain pointers and used until the job ends, so both must
    // outlive it.
    JUCE_ASSERT_MESSAGE_THREAD

    // Known before anything can fail: a job that fails here still hands the card back.
    if (mixer != nullptr)
    {
        const auto root = mixer->getDeviceRoot();
        targetIsOnCard = ! root.isEmpty() && target.isLocalFile()
                          && target.getLocalFile().isAChildOf (root.getLocalFile());
    }

    juce::Result made = juce::Result::ok();
    tempFolder = prepareExportFolder (e.engine, made);

    if (made.failed())
    {
        // The failed state is what makes run return at once, so a half-prepared job never renders.
        status.setFailed (TRANS ("Failed to create the export directory"));
        return;
    }

    // What a kill left of an earlier export to this folder is settled first.
    if (target.isLocalFile())
    {
        // All 99 two-digit names are passed, since an earlier export may have had more parts than
        // this one will.
        juce::StringArray names;

        for (auto& part : makeNumberedFileURLs (target, 99))
            names.add (part.getLocalFile().getFileName());

        FileSetReplacement::tidyTargetFolder (target.getLocalFile().getParentDirectory(), names);
    }

    const auto base = getBaseName (target);
    int index = 0;

    for (auto& entry : getPolyFileTracksForFormat (e, option.polyFileFormat))
    {
        // The order of this list becomes the channel order of the file, and a fragment's channel
        // count decides how many channels it takes up there.
        auto fragment = std::make_unique<BWFFileFragmentInfo>();
        fragment->track = entry.track;
        fragment->length = getEndOfClips (*entry.track);
        fragment->numChannels = entry.numChannels;
        // Numbered rather than named after the track, so tracks with equal names don't collide:
        // three tracks get 0 to 2 and the mix gets 3.
        fragment->tempFile = tempFolder.getChildFile (base + juce::String (index++) + ".wav").getFullPathName();
        fragments.push_back (std::move (fragment));
    }

    // The track stays null, which renderFragments takes to mean the whole edit.
    auto mix = std::make_unique<BWFFileFragmentInfo>();
    mix->length = e.getLength();
    mix->numChannels = 2;
    mix->tempFile = tempFolder.getChildFile (base + juce::String (index) + ".wav").getFullPathName();
    fragments.push_back (std::move (mix));

    postProcessFolder = tempFolder.getChildFile (base + "_postprocess");

    if (postProcessFolder.createDirectory().failed())
    {
        status.setFailed (TRANS ("Failed to create the postprocess directory"));
        return;
    }

    // Set last, once the fragments and both folders exist.
    status.setRendering();
}

PolyFileExportJob::~PolyFileExportJob()
{
    // Has to happen in this destructor: by the time the base class's runs, the cleanUp override
    // and the members it uses are gone.
    cleanUpOnce();
}

// Rendering fills the first 80 percent, writing the parts the next 10 and copying the last 10. A
// job that failed or was cancelled reports 1, as a finished one does.
float PolyFileExportJob::getCurrentTaskProgress()
{
    switch (getState())
    {
        case ExportJobState::idle:
            return 0.0f;

        case ExportJobState::rendering:
        {
            // Fragments count by their length: with two 60-second tracks and a 60-second mix, one
            // finished track gives 0.8 * 60 / 180, about 0.27. The floor of 1.0 avoids dividing by
            // zero when nothing has a length.
            double total = 0.0, done = 0.0;

            for (auto& f : fragments)
            {
                total += f->length;
                done += f->length * f->progress.load();
            }

            return (float) (0.8 * done / juce::jmax (1.0, total));
        }

        case ExportJobState::postProcessing:
            return (float) ((writeProgress.load() * 10.0 + 80.0) / 100.0);

        case ExportJobState::copying:
        case ExportJobState::copied:
        {
            double total = 0.0, done = 0.0;

            // The job's thread stores this pointer, so it is loaded atomically; the local copy
            // keeps the list alive while it is read. Without a list the result is 0.9.
            if (auto list = std::atomic_load (&parts))
            {
                for (auto& p : *list)
                {
                    total += (double) p->numSamples;
                    done += (double) p->numSamples * p->progress.load();
                }
            }

            return (float) ((10.0 * done / juce::jmax (1.0, total) + 90.0) / 100.0);
        }

        case ExportJobState::finished:
        case ExportJobState::cancelled:
        case ExportJobState::failed:
        default:
            return 1.0f;
    }
}

void PolyFileExportJob::run()
{
    if (status.getState() == ExportJobState::failed)
        return;

    runGuarded (status, [this] { renderFragments(); });
}

// Carries the job from the first render to the finished state. The later stages return nothing and
// report through status, which is tested after each.
void PolyFileExportJob::renderFragments()
{
    const auto shouldExit = getShouldCancel();

    for (auto& f : fragments)
    {
        // The callbacks keep this plain pointer; it stays valid because the fragments are owned by
        // the job and the list no longer changes after the constructor.
        auto* fragment = f.get();
        const auto rendered = runExportRender (status, [this, fragment]
        {
            const juce::File file (fragment->tempFile);

            if (fragment->track != nullptr)
                return createTrackRenderJob (*edit, file, fragment->track, getRenderSampleRate (option),
                                             getRenderBitDepth (option), fragment->numChannels == 2);

            return createEditRenderJob (*edit, file, getRenderSampleRate (option), getRenderBitDepth (option));
        },
        shouldExit,
        [fragment] (float p) { fragment->progress = (double) p; },
        fragment->length);

        if (! rendered)
            return;
    }

    // Set before the writing starts, so that progress is taken from writeProgress from then on.
    status.set (ExportJobState::postProcessing);
    writePolyFile();

    if (status.getState() != ExportJobState::copying)
        return;

    copyToTarget();

    if (status.getState() == ExportJobState::copied)
        status.setFinished();
}

// Opens the rendered files, works out the number of parts from the channels and the longest
// render, then writes the parts one after another. Only complete success sets the copying state;
// an early return leaves status cancelled or failed.
void PolyFileExportJob::writePolyFile()
{
    const auto shouldExit = getShouldCancel();
    int numChannels = 0;
    juce::int64 totalFrames = 0;

    for (auto& f : fragments)
    {
        if (shouldExit())
            return status.set (ExportJobState::cancelled);

        // Counted before the file is looked for, so a fragment without a render still keeps its
        // place in the layout.
        numChannels += f->numChannels;
        const juce::File file (f->tempFile);

        // A render that produced nothing leaves its channels silent.
        if (f->tempFile.isEmpty() || ! file.existsAsFile())
            continue;

        auto stream = std::make_unique<juce::FileInputStream> (file);

        if (! stream->openedOk())
            return status.setFailed (TRANS ("Failed to open a temporary file."));

        // The reader takes over the stream, and the flag has it deleted when no reader can be
        // made. The readers stay open for all the parts.
        f->reader.reset (juce::WavAudioFormat().createReaderFor (stream.release(), true));

        if (f->reader == nullptr)
            return status.setFailed (TRANS ("Failed to create a reader."));

        // The longest render sets the length of the export; shorter ones end in silence.
        totalFrames = juce::jmax (totalFrames, f->reader->lengthInSamples);
    }

    if (shouldExit())
        return status.set (ExportJobState::cancelled);

    // As many parts as the estimate from the edit's length needs, or more when the
    // renders came out longer, so that no part ever holds more than the limit.
    const auto bytesPerFrame = (juce::int64) numChannels * 3;
    // Ten channels over an hour come to 10 * 3600 * 3 * 48000 = 5,184,000,000 bytes.
    const auto estimated = (juce::int64) std::llround ((double) numChannels * edit->getLength() * 3.0 * 48000.0);
    const auto needed = juce::jmax (estimated, totalFrames * bytesPerFrame);
    // Rounds up: with a limit of 2,000,000,000 bytes, 5,184,000,000 need 3 parts. An empty export
    // still makes one.
    const auto numParts = (int) std::max<juce::int64> (1, (needed + maxPartSize - 1) / maxPartSize);

    const auto names = makeNumberedFileURLs (juce::URL (postProcessFolder), numParts);
    auto written = std::make_shared<PartList>();

    for (int g = 0; g < numParts; ++g)
    {
        // Each part starts where the one before ends, so no frame is lost or doubled by rounding:
        // 10 frames in 3 parts give 0 to 3, 3 to 6 and 6 to 10.
        const auto start = (juce::int64) g * totalFrames / numParts;
        const auto end = (juce::int64) (g + 1) * totalFrames / numParts;
        const auto partFile = postProcessFolder.getChildFile (names[(size_t) g].getLocalFile().getFileName());

        if (! writePart (partFile, start, end, numChannels, totalFrames))
            return;

        // A full disk can take part of a buffered write without an error.
        if (partFile.getSize() < (end - start) * bytesPerFrame)
            return status.setFailed (TRANS ("Failed to open the target file to write"));

        auto info = std::make_unique<PartFileInfo>();
        info->path = partFile.getFullPathName();
        info->numSamples = end - start;
        written->push_back (std::move (info));
    }

    writeProgress = 1.0;
    // Published only when complete and before the state changes, so a progress query that sees
    // copying finds the list. After this only the progress values inside it change.
    std::atomic_store (&parts, written);
    status.set (ExportJobState::copying);
}

// Writes frames [start, end) of the export as one WAV file. When it returns false it has already
// set status to failed or cancelled, so the caller just returns.
bool PolyFileExportJob::writePart (const juce::File& partFile, juce::int64 start, juce::int64 end,
                                   int numChannels, juce::int64 totalFrames)
{
    const auto shouldExit = getShouldCancel();
    auto fail = [this] (const juce::String& message) { status.setFailed (message); return false; };
    auto cancel = [this] { status.set (ExportJobState::cancelled); return false; };
    const auto layout = getStandardLayout (numChannels);

    // A file output stream opens an existing file at its end, so without this the new header would
    // land behind old data.
    partFile.deleteFile();
    juce::FileOutputStream stream (partFile, 32768);

    if (! stream.openedOk())
        return fail (TRANS ("Failed to open the target file to write"));

    // The last part leaves out its end, which lets it take the markers beyond the audio too. An
    // empty export's single part has end equal to totalFrames and counts as the last.
    const auto metadata = end < totalFrames ? createBWFMetadata (*edit, start, end) : createBWFMetadata (*edit, start);
    PartWriter writer (stream, numChannels, layout, metadata, end - start);

    if (! writer.isOk())
        return fail (TRANS ("Failed to open the target file to write"));

    juce::AudioBuffer<float> buffer (numChannels, 4096);

    // The final block may be shorter: 10000 frames go as 4096, 4096 and 1808.
    for (auto pos = start; pos < end; pos += 4096)
    {
        if (shouldExit())
            return cancel();

        // pos counts from the start of the export, not of the part, so progress runs on smoothly
        // from part to part.
        writeProgress = (double) pos / (double) std::max<juce::int64> (1, totalFrames);
        const auto count = (int) (juce::jmin (pos + 4096, end) - pos);
        int channel = 0;

        for (auto& f : fragments)
        {
            if (f->reader != nullptr)
            {
                // A view onto this fragment's own channels in the shared buffer, so the reader
                // fills them in place without a copy.
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers() + channel, f->numChannels, count);
                view.clear();
                // Reads at the export's own position, as each render starts at the beginning of
                // the programme.
                f->reader->read (&view, 0, count, pos, true, true);
            }
            else
            {
                for (int c = 0; c < f->numChannels; ++c)
                    buffer.clear (channel + c, 0, count);
            }

            // Moves on for silent fragments as well; otherwise the channels after them would
            // shift.
            channel += f->numChannels;
        }

        if (! writer.write (buffer, count))
            return fail (TRANS ("Failed to open the target file to write"));
    }

    // Buffered data may reach the disk only in finish, so the stream's status is tested after it,
    // not before.
    if (! writer.finish() || stream.getStatus().failed())
        return fail (TRANS ("Failed to open the target file to write"));

    return true;
}

// Gathers the finished parts, their destinations and the leftover files to retire, hands them to
// copyBesideThenReplace, and turns its outcome into a state and a message.
void PolyFileExportJob::copyToTarget()
{
    const auto shouldExit = getShouldCancel();
    auto list = std::atomic_load (&parts);

    if (! target.isLocalFile())
        return status.setFailed (TRANS ("Failed to open the target file: ") + target.toString (false));

    const auto targets = makeNumberedFileURLs (target, (int) list->size());
    const auto folder = target.getLocalFile().getParentDirectory();

    // The card may have no "PODCAST" folder yet.
    if (auto made = folder.createDirectory(); made.failed())
        return status.setFailed (te::describeFileFailure (TRANS ("Failed to open the target file: "), target.getLocalFile(),
                                                          made.getErrorMessage()));

    // Each part goes beside its target under a temporary name first; the earlier
    // parts change only once every new one is complete.
    std::vector<juce::File> sources, destinations, retired;

    // Sources and destinations share the index of the part list; the progress callback and
    // failedIndex below rely on that.
    for (size_t i = 0; i < list->size(); ++i)
    {
        sources.emplace_back ((*list)[i]->path);
        destinations.push_back (targets[i].getLocalFile());
    }

    // Parts of an earlier, longer export of the same name would be read as part
    // of this one: they go with the replacement.
    for (auto& old : makeNumberedFileURLs (target, 99))
        if (std::find (targets.begin(), targets.end(), old) == targets.end() && old.getLocalFile().existsAsFile())
            retired.push_back (old.getLocalFile());

    const auto copied = copyBesideThenReplace (sources, destinations, 1048576,
                                               [&list] (int i, double p) { (*list)[(size_t) i]->progress = p; },
                                               shouldExit, beforeCopy, retired, betweenMoves);

    auto copyFailure = [this] (const juce::File& file, const juce::String& reason)
    {
        status.setFailed (te::describeFileFailure (TRANS ("Failed to copy temporary data to the target path"), file, reason));
    };

    // A stop is tested before the failures, so it is reported as a cancellation and not as an
    // error.
    if (copied.stopped)
        return status.set (ExportJobState::cancelled);

    if (copied.moveFailed)
        return copyFailure (copied.file, copied.reason);

    if (! copied.wasOk())
    {
        if (copied.copy.stopped)
            return status.set (ExportJobState::cancelled);

        // When the writing was not what failed, the copy's own message is passed on, and the
        // card's space is not considered.
        if (! copied.copy.writeFailed)
            return status.setFailed (copied.copy.error);

        // Only the card's own report says anything about the card's space.
        if (targetIsOnCard && mixer != nullptr)
        {
            // The values are unsigned, so used above capacity would wrap to a huge number: 100
            // with 120 used must give 0.
            const auto capacity = mixer->sdCapacity.load(), used = mixer->sdUsed.load();
            const auto free = capacity > used ? capacity - used : (juce::uint64) 0;

            // Compared with the size of the part that failed, not with the whole export.
            if (free < (juce::uint64) sources[(size_t) copied.failedIndex].getSize())
                return status.setFailed (TRANS ("There is not enough SD capacity."));
        }

        return copyFailure (destinations[(size_t) copied.failedIndex], copied.copy.reason);
    }

    status.set (ExportJobState::copied);
}

// Runs whatever state the job ended in, so each step has to cope with a job that stopped early:
// the list may be empty and readers may be null.
void PolyFileExportJob::cleanUp()
{
    // The readers hold files in the temporary folder open, which on Windows would keep them from
    // being deleted below.
    for (auto& f : fragments)
        f->reader.reset();

    // A card the computer could not let go of fails the export, whatever it wrote.
    if (targetIsOnCard && mixer != nullptr && mixer->currentModelId.load() != -1
         && mixer->sdState.load() != KettoraManager::Idle)
    {
        // The release waits for the mixer, which the message thread must not do;
        // one made in the background tells the user itself when the card stays.
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            releaseCardInBackground (engine, *mixer);
        }
        else if (! mixer->releaseStorage() && mixer->getStorageProblem().isNotEmpty())
        {
            // An earlier error is kept and the card's problem goes on a line below it, so neither
            // hides the other.
            const auto earlier = status.getErrorMessage();
            status.setFailed (earlier.isNotEmpty() ? earlier + "\n" + mixer->getStorageProblem() : mixer->getStorageProblem());
        }
    }

    removeExportFolder (tempFolder);
}

} // namespace Brevane
