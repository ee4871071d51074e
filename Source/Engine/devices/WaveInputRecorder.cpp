#include "WaveInputRecorder.h"
#include "Engine/audio_files/AudioFileFormatManager.h"
#include "Engine/audio_files/SampleConversion.h"
#include "Engine/model/Edit.h"
#include "Engine/core/Engine.h"
#include "Engine/core/PropertyStorage.h"
#include "Engine/model/tracks/Track.h"

namespace tracktion_engine
{

/** The FIFO between the audio thread and the file. The writer thread polls it,
    so pushing a block never signals (or locks) anything. */
class WaveInputRecorder::Writer  : public juce::TimeSliceClient
{
public:
    Writer (std::unique_ptr<juce::AudioFormatWriter> w, int channels, int fifoSize,
            RecordingThumbnailManager::Thumbnail& thumb, int samplesPerHeaderUpdate)
        : fileWriter (std::move (w)), thumbnail (thumb),
          fifo (fifoSize), buffer (channels, fifoSize),
          headerInterval (samplesPerHeaderUpdate)
    {
        thumbnail.reset (channels, fileWriter->getSampleRate());
    }

    /** Audio thread. False when there's no room (the writer has fallen behind). */
    bool push (const float* const* channels, int num) noexcept
    {
        if (fifo.getFreeSpace() < num)
            return false;

        const auto scope = fifo.write (num);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            if (scope.blockSize1 > 0)
                buffer.copyFrom (ch, scope.startIndex1, channels[ch], scope.blockSize1);

            if (scope.blockSize2 > 0)
                buffer.copyFrom (ch, scope.startIndex2, channels[ch] + scope.blockSize1, scope.blockSize2);
        }

        return true;
    }

    int useTimeSlice() override
    {
        writePending();
        return pollIntervalMs;
    }

    /** Writer thread, or any thread once the writer thread has let go of it. */
    void writePending()
    {
        const auto scope = fifo.read (fifo.getNumReady());

        auto write = [this] (int start, int num)
        {
            if (num <= 0)
                return;

            if (! writeFloatSamples (*fileWriter, buffer, start, num))
                failed = true;

            thumbnail.addBlock (samplesWritten, buffer, start, num);
            samplesWritten += num;
            samplesSinceHeaderUpdate += num;
        };

        write (scope.startIndex1, scope.blockSize1);
        write (scope.startIndex2, scope.blockSize2);

        // What is in the file so far becomes readable: the header's sizes are rewritten.
        if (samplesSinceHeaderUpdate >= headerInterval)
        {
            if (! fileWriter->flush())
                failed = true;

            samplesSinceHeaderUpdate = 0;
        }
    }

    /** True once a write to the file has failed (a full disk, a lost drive). */
    bool hasFailed() const noexcept     { return failed.load(); }

    static constexpr int pollIntervalMs = 10;

private:
    std::atomic<bool> failed { false };
    std::unique_ptr<juce::AudioFormatWriter> fileWriter;
    RecordingThumbnailManager::Thumbnail& thumbnail;
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> buffer;
    const int headerInterval;
    juce::int64 samplesWritten = 0;
    int samplesSinceHeaderUpdate = 0;

    JUCE_DECLARE_NON_COPYABLE (Writer)
};

//==============================================================================
static juce::String makeLegalElement (const juce::String& text)
{
    auto legal = juce::File::createLegalFileName (text).trim();

    // Never let an element climb out of the folder it is meant to be in.
    if (legal == "." || legal == "..")
        return "_";

    return legal;
}

juce::File WaveInputRecorder::getTakeFile (const juce::String& filenameTemplate, Edit& edit, const Track& track)
{
    const auto editFile = edit.editFileRetriever != nullptr ? edit.editFileRetriever() : juce::File();
    const auto projectDir = editFile != juce::File() ? editFile.getParentDirectory()
                                                     : edit.engine.getPropertyStorage().getDefaultLoadSaveDirectory ("recordings");
    const auto editName = editFile != juce::File() ? editFile.getFileNameWithoutExtension() : juce::String ("Edit");

    // Backslashes separate folders on every platform, like forward slashes.
    auto elements = juce::StringArray::fromTokens (filenameTemplate.replaceCharacter ('\\', '/'), "/", {});
    const bool absolute = filenameTemplate.startsWithChar ('/') || filenameTemplate.startsWithChar ('\\');

    // Without a take number in the template, later takes get one appended so none is overwritten.
    const bool numbersTakes = filenameTemplate.containsIgnoreCase ("%take%");

    auto fileForTake = [&] (int take)
    {
        auto f = absolute ? juce::File ("/") : projectDir;
        juce::String name;

        for (int i = 0; i < elements.size(); ++i)
        {
            auto element = elements[i].trim();

            if (element.isEmpty())
                continue;

            if (element.equalsIgnoreCase ("%projectdir%"))
            {
                f = projectDir;
                continue;
            }

            auto expanded = makeLegalElement (element.replace ("%edit%", editName, true)
                                                     .replace ("%track%", track.getName(), true)
                                                     .replace ("%take%", juce::String (take), true));

            if (expanded.isEmpty())
                continue;

            if (name.isNotEmpty())
                f = f.getChildFile (name);

            name = expanded;
        }

        if (name.isEmpty())
            name = makeLegalElement (editName + "_" + track.getName() + "_Take_" + juce::String (take));

        if (! numbersTakes && take > 1)
            name << "_" << take;

        return f.getChildFile (name + ".wav");
    };

    for (int take = 1;; ++take)
    {
        auto f = fileForTake (take);

        if (! f.exists() || take >= 100000)
            return f;
    }
}

//==============================================================================
WaveInputRecorder::WaveInputRecorder (Engine& e, const juce::File& takeFile, EditItemID track, int mode,
                                      double rate, int channels, EditTimeRange punch,
                                      juce::TimeSliceThread& thread)
    : file (takeFile), targetTrack (track), mergeMode (mode),
      sampleRate (rate), numChannels (juce::jlimit (1, 2, channels)), punchRange (punch),
      engine (e), startTime (punch.getStart())
{
    if (auto folder = file.getParentDirectory(); ! folder.createDirectory())
    {
        openResult = juce::Result::fail (TRANS("Couldn't create the folder \"XFLDRX\"").replace ("XFLDRX", folder.getFullPathName()));
        return;
    }

    auto stream = file.createOutputStream();

    if (stream == nullptr)
    {
        openResult = juce::Result::fail (TRANS("Couldn't create the file \"XFILEX\"").replace ("XFILEX", file.getFullPathName()));
        return;
    }

    auto* format = engine.getAudioFileFormatManager().getWavFormat();
    std::unique_ptr<juce::AudioFormatWriter> fileWriter (format->createWriterFor (stream.get(), sampleRate,
                                                                                  (unsigned int) numChannels, 24, {}, 0));

    if (fileWriter == nullptr)
    {
        stream.reset();
        file.deleteFile();
        openResult = juce::Result::fail (TRANS("Couldn't create the file \"XFILEX\"").replace ("XFILEX", file.getFullPathName()));
        return;
    }

    stream.release();   // the file writer owns it now

    thumbnail = engine.getRecordingThumbnailManager().getThumbnailFor (file);
    thumbnail->punchInTime = punchRange.getStart();

    // Room for several seconds, so a slow disk doesn't cost samples; the header
    // is brought up to date once a second.
    writer = std::make_unique<Writer> (std::move (fileWriter), numChannels, juce::roundToInt (sampleRate * 8.0),
                                       *thumbnail, juce::roundToInt (sampleRate));
    writerThread = &thread;
    writerThread->addTimeSliceClient (writer.get());
}

WaveInputRecorder::~WaveInputRecorder()
{
    finish();
}

void WaveInputRecorder::addBlock (const float* const* channels, double blockStart, int numSamples) noexcept
{
    if (writer == nullptr || numSamples <= 0 || reachedPunchOut.load())
        return;

    // The first sample of the block at or after a time (sub-sample rounding errors forgiven).
    auto sampleAt = [this, blockStart, numSamples] (double time)
    {
        auto index = std::ceil ((time - blockStart) * sampleRate - 1.0e-6);
        return (int) juce::jlimit (0.0, (double) numSamples, index);
    };

    const auto first = sampleAt (punchRange.getStart());
    const auto end = sampleAt (punchRange.getEnd());

    if (end < numSamples)
        reachedPunchOut = true;

    if (first >= end)
        return;

    const float* offsetChannels[2] = {};

    for (int ch = 0; ch < numChannels; ++ch)
        offsetChannels[ch] = channels[ch] != nullptr ? channels[ch] + first : nullptr;

    if (offsetChannels[0] == nullptr || (numChannels > 1 && offsetChannels[1] == nullptr))
        return;

    if (numSamplesRecorded.load() == 0)
        startTime = blockStart + first / sampleRate;

    if (writer->push (offsetChannels, end - first))
        numSamplesRecorded += end - first;
    else
        numSamplesDropped += end - first;
}

void WaveInputRecorder::finish()
{
    if (writer == nullptr)
        return;

    // Once the thread has let go of the writer, the rest of the FIFO is written
    // here and deleting the file writer completes the header and closes the file.
    writerThread->removeTimeSliceClient (writer.get());
    writer->writePending();
    writeFailed = writer->hasFailed();
    writer.reset();
}

} // namespace tracktion_engine
