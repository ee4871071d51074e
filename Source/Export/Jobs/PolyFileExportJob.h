#pragma once

#include <limits>

#include "ExportJob.h"
#include <vector>

namespace Brevane
{

class KettoraManager;

/** Exports the programme as one multichannel broadcast-wave file laid out like
    the mixer's own recordings: the layout's tracks (one or two channels each),
    then the stereo mix. It is written as numbered parts ("<name>_01.wav"...), each
    a complete 24-bit 48 kHz WAV of at most maxPolyFilePartSize bytes of samples,
    each with the same originator, coding history and cue points and its own time
    reference.

    The parts are copied beside the target under temporary names, and only once
    all are complete do they replace the parts of an earlier export of that name:
    a failed or cancelled export leaves those as they were. When the target lies
    on the mixer's card, the card is handed back to the mixer at the end, however
    the job ends. */
class PolyFileExportJob  : public IExportJobBase
{
public:
    /** mixer: the link whose card may hold the target; nullptr takes the application's. */
    PolyFileExportJob (tracktion_engine::Edit&, const juce::URL& target, const ExportOption&,
                       KettoraManager* mixer = nullptr);
    ~PolyFileExportJob() override;

    float getCurrentTaskProgress() override;
    bool canCancel() const override                     { return true; }
    ExportJobState getState() const override            { return status.getState(); }
    juce::String getErrorMessage() const override       { return status.getErrorMessage(); }

    /** The most sample data one part may hold; tests make it small to see the split. */
    void setMaxPartSize (juce::int64 bytes) noexcept    { maxPartSize = std::max<juce::int64> (1, bytes); }

    struct BWFFileFragmentInfo
    {
        tracktion_engine::AudioTrack* track = nullptr;  // nullptr for the stereo mix
        double length = 0.0;
        juce::String tempFile;
        std::atomic<double> progress { 0.0 };
        std::unique_ptr<juce::AudioFormatReader> reader;
        int numChannels = 2;
    };

    struct PartFileInfo
    {
        juce::String path;
        juce::int64 numSamples = 0;
        std::atomic<double> progress { 0.0 };
    };

    /** Called on the job's thread before each file is copied to its target, with
        its index; tests use it to make a copy fail part-way. */
    std::function<void (int)> beforeCopy;

    /** Called on the job's thread between the two moves that replace part i
        (its earlier file moved aside, the new one not yet in); returning false
        stops the replacement there, as a kill would. For tests. */
    std::function<bool (int)> betweenMoves;

protected:
    void run() override;

private:
    using PartList = std::vector<std::unique_ptr<PartFileInfo>>;

    tracktion_engine::Engine& engine;
    tracktion_engine::Edit* edit;
    juce::URL target;
    ExportOption option;
    ExportJobStatus status;
    juce::File tempFolder, postProcessFolder;
    std::vector<std::unique_ptr<BWFFileFragmentInfo>> fragments;
    std::shared_ptr<PartList> parts;
    std::atomic<double> writeProgress { 0.0 };
    juce::int64 maxPartSize = maxPolyFilePartSize;

    KettoraManager* mixer = nullptr;
    bool targetIsOnCard = false;

    ExportJobStatus& getStatus() override       { return status; }
    void cleanUp() override;
    void renderFragments();
    void writePolyFile();
    bool writePart (const juce::File&, juce::int64 start, juce::int64 end, int numChannels, juce::int64 totalFrames);
    void copyToTarget();
};

/** "<name>_01.wav", "<name>_02.wav"... beside the file (three digits from 100);
    empty for a count of 0 or less. */
std::vector<juce::URL> makeNumberedFileURLs (const juce::URL& file, int count);

/** The broadcast-wave metadata of the part holding frames [partStart, partEnd)
    of the export: originator "ORVANT Voxlane", the current date and time,
    partStart as time reference, 512 spaces of coding history, and a cue point and
    label for each marker of the edit inside the part, its offset counted at
    48 kHz from the part's first frame, as the mixer lays out its own recordings
    (whose parts are read back one after the other). A marker on the boundary
    between two parts goes at the end of the earlier one, since an offset of 0
    reads as no marker; the last part (partEnd left out) also takes the markers
    past the end of the export. */
juce::StringPairArray createBWFMetadata (tracktion_engine::Edit&, juce::int64 partStart,
                                         juce::int64 partEnd = std::numeric_limits<juce::int64>::max());

} // namespace Brevane
