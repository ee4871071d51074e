#pragma once

#include "Project/ProgressableJob.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <functional>

namespace tracktion_engine { class Engine; }

namespace Brevane
{

class Pad;

/** Copies sounds into a project's "Sound Pad" folder as the pads and the mixer
    play them: 48 kHz, 2 channels, 16-bit WAV under a name not taken yet,
    optionally normalised to a full-scale peak.

    Sources that are not readable audio are left out. Any failure (or a cancel)
    ends the job and removes every file it wrote, so the folder holds either all
    the new files or none. Cancelled through signalJobShouldExit. */
class CopyFilesToSoundPadDirectoryThread  : public ProgressableJob
{
public:
    CopyFilesToSoundPadDirectoryThread (tracktion_engine::Engine&, const juce::StringArray& sourcePaths,
                                        const juce::File& soundPadFolder, bool normalise);

    JobStatus runJob() override;
    float getCurrentTaskProgress() override         { return progress.load(); }
    bool canCancel() const override                 { return false; }

    /** The files written, in source order; empty after a failure. Read once the
        job has completed. */
    const juce::Array<juce::File>& getNewFiles() const noexcept   { return newFiles; }

    /** The failures' texts: "open error", "write error" (translated) and the
        untranslated "canceled". */
    static juce::Result openError();
    static juce::Result writeError();
    static const juce::Result& canceled();

    /** Converts one source to the pads' format over the progress range from…to,
        handing out the highest absolute sample value written. */
    juce::Result convertToSoundPadWav (const juce::File& source, const juce::File& destination,
                                       float from, float to, float* peakOut = nullptr);

    /** Copies a WAV in its own format with every sample multiplied by the gain. */
    juce::Result copyWithGain (const juce::File& source, const juce::File& destination,
                               float from, float to, float gain);

private:
    tracktion_engine::Engine& engine;
    const juce::StringArray sourcePaths;
    const juce::File folder;
    const bool normalise;
    juce::Array<juce::File> newFiles;
    std::atomic<float> progress { 0.0f };

    juce::Result copyOne (const juce::File& source, const juce::File& destination, float from, float to);

    /** Writes total samples, a block at a time as fill(done, count) leaves them
        in the buffer, over the progress range from…to, and flushes. */
    juce::Result writeInBlocks (juce::AudioFormatWriter&, juce::AudioBuffer<float>&, juce::int64 total,
                                float from, float to, const std::function<void (juce::int64 done, int count)>& fill);
    void setProgress (float);

    JUCE_DECLARE_NON_COPYABLE (CopyFilesToSoundPadDirectoryThread)
};

void deleteFileIfExists (const juce::String& path);

using CopyToSoundPadCallback = std::function<void (const juce::Result&, const juce::Array<juce::File>&)>;

/** Runs the copy for the open project behind a cancellable "Processing..."
    dialog on the engine's job pool; the callback gets the outcome on the
    message thread. Message thread only. */
void startCopyFilesToSoundPadDirectory (const juce::StringArray& sourcePaths, bool normalise, CopyToSoundPadCallback);

/** The same with the engine and the destination folder given. */
void startCopyFilesToSoundPadDirectory (tracktion_engine::Engine&, const juce::File& soundPadFolder,
                                        const juce::StringArray& sourcePaths, bool normalise, CopyToSoundPadCallback);

/** Copies sounds into the open project's "Sound Pad" folder without
    normalisation (the File List's drop). */
void copyFilesToSoundPadDirectory (const juce::Array<juce::File>& files, CopyToSoundPadCallback);

/** The same for full paths, telling only the outcome. */
void copyFilesToSoundPadDirectory (const juce::StringArray& paths,
                                   std::function<void (const juce::Result&)> onFinished);

/** The setting "PAD_NormalizeAtAssigning", false when absent. */
bool shouldNormaliseAtAssigning();

/** Copies one file in for a pad (normalised as the setting says) and assigns the
    copy. A file that turns out not to be audio is reported and the pad keeps
    its sound and special function; other failures, bar a cancel, are reported
    too. Message thread only. */
void assignFileToPad (tracktion_engine::Engine&, const juce::File& soundPadFolder, std::shared_ptr<Pad>,
                      const juce::File& source);

/** What assignFileToPad does with the copy's outcome. */
void assignCopiedFile (tracktion_engine::Engine&, Pad&, const juce::Result&, const juce::Array<juce::File>&);

} // namespace Brevane
