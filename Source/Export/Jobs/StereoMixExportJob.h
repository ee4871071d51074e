#pragma once

#include "ExportJob.h"
#include "ExportPostProcess.h"

namespace Brevane
{

class BesideFileClaim;

/** Exports the whole programme as one stereo WAV, MP3 or MP4 file.

    The edit is rendered into the engine's temporary "export" folder, then
    (for MP3, or with loudness normalisation) post-processed into the
    delivered format, and the result is copied beside the target and moved
    over it only once complete: a failed or cancelled export leaves a target
    that existed exactly as it was, and never leaves one that didn't. A
    programme without audio is a failure. */
class StereoMixExportJob  : public IExportJobBase
{
public:
    StereoMixExportJob (tracktion_engine::Edit&, const juce::URL& target, const ExportOption&);
    ~StereoMixExportJob() override;

    float getCurrentTaskProgress() override;
    bool canCancel() const override                 { return true; }
    ExportJobState getState() const override        { return status.getState(); }
    juce::String getErrorMessage() const override   { return status.getErrorMessage(); }
    juce::String getCompletionNote() const override { return status.getNote(); }

    /** Quality option indices of the MP3 encoder's constant bit rates (after its ten VBR entries). */
    static int getMp3QualityOptionIndex (int kbps);

    /** The render, for tests and the benchmark (nullptr after a set-up failure). */
    tracktion_engine::RenderManager::Job::Ptr getRenderJob() const    { return renderJob; }

    /** The programme's integrated loudness as measured while it was rendered, once
        the job has ended; empty when it was not (no normalisation, or the file
        had to be measured after all). For tests and the benchmark. */
    std::optional<double> getLoudnessMeasuredInRender() const     { return loudnessMeasuredInRender; }

    static constexpr int renderPollMs = 100;

    /** Called on the job's thread before the delivered file is copied beside the
        target, with its size; tests use it to make the copy meet a full disk. */
    std::function<void (juce::int64)> beforeCopy;

    /** How far an MP3's or MP4's loudness may be from the target before it is made again. */
    static constexpr double encodedLoudnessToleranceLu = 0.1;

    /** How far under the true-peak ceiling an MP3 or MP4 made again aims, beyond
        what its encoder did to the peaks the time before; doubled on each try. */
    static constexpr double encodedPeakHeadroomDb = 0.1;

    /** How many times an MP3 or MP4 is made again at most, to meet the ceiling. */
    static constexpr int maxEncodedCorrections = 2;

private:
    tracktion_engine::Edit& edit;
    const juce::URL target;
    juce::File targetFile;
    juce::File tempFolder, renderFile, videoFile;
    juce::File postProcessFile;     // beside the target when it is the delivered file
    std::unique_ptr<BesideFileClaim> deliveredBeside;   // that file's claim
    bool needsPostProcess = false;
    juce::AudioFormat* sourceFormat = nullptr;
    juce::AudioFormat* destinationFormat = nullptr;
    int qualityOptionIndex = 0;
    ExportOption option;
    tracktion_engine::RenderManager::Job::Ptr renderJob;
    ExportJobStatus status;
    std::atomic<double> renderProgress { 0.0 }, postProcessProgress { 0.0 }, videoProgress { 0.0 }, copyProgress { 0.0 };
    RenderingJobListener renderListener;

    // Fed by the render thread; shared with the render, which may outlive this job.
    struct RenderLoudness;
    std::shared_ptr<RenderLoudness> renderLoudness;
    std::optional<double> loudnessMeasuredInRender;

    void run() override;
    ExportJobStatus& getStatus() override       { return status; }
    void cleanUp() override;
    void process();
    void copyToTarget();
    /** Whether the target can be written and replaced; a failure carries the system's reason. */
    juce::Result checkTarget();
    juce::int64 getLengthInFrames (const juce::File&) const;
    std::optional<ProgrammeLevels> takeLevelsMeasuredInRender();
    bool isBesideTarget (const juce::File&) const;

    // The MP4 steps: the picture's thumbnail at set-up, and the video file made
    // from the audio at the end. They belong to the video writer.
    bool prepareVideo();
    ExportJobStatus renderVideoFile (const juce::File& audio, const std::function<void (double)>& onProgress);

    /** Makes the delivered file from the render: post-process, video, and for
        the encoded formats the loudness and true peak read back and corrected.
        finished on success, with a note when the loudness is not the target's. */
    ExportJobStatus deliver();

    JUCE_DECLARE_NON_COPYABLE (StereoMixExportJob)
};

} // namespace Brevane
