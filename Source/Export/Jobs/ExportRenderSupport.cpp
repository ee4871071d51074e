/*
 * Runs engine renders from an export job's own thread and puts finished files in place of their
 * destinations. For a render, runExportRender turns the outcome of runRenderFromJobThread into the
 * job's status; the render is created and released on the message thread while the job's thread
 * polls it. For files, copyBesideThenReplace fills temporary files through copyFileInBlocks and
 * hands them to FileSetReplacement once the last copy is complete.
 */
#include "ExportRenderSupport.h"
#include "App/Application.h"
#include "MIDI/KettoraManager/KettoraManager.h"
#include "FileSetReplacement.h"

namespace te = tracktion_engine;

namespace Brevane
{

// The listener is a local that the render refers to, so every way out after a job was created
// passes the removeListener below. Call this from a job's thread: on the message thread the
// sleeping loop would block it for the whole render. shouldExit must be set, as it is called
// without a test.
RenderOutcome runRenderFromJobThread (const std::function<te::RenderManager::Job::Ptr()>& create,
                                      const std::function<bool()>& shouldExit,
                                      const std::function<void (float)>& progress,
                                      int pollMs)
{
    te::RenderManager::Job::Ptr render;
    RenderingJobListener listener;

    te::callBlocking ([&]
    {
        render = create();

        if (render != nullptr)
            render->addListener (&listener);
    });

    if (render == nullptr)
        return RenderOutcome::noJob;

    auto outcome = RenderOutcome::notCompleted;

    // The exit check comes first, so a cancel wins over a render that finished during the same
    // sleep. With the default 16 ms, either is seen about one poll later.
    for (;;)
    {
        if (shouldExit())
        {
            render->signalJobShouldExit();
            outcome = RenderOutcome::cancelled;
            break;
        }

        if (listener.hasFinished())
        {
            outcome = listener.hasCompletedOk() ? RenderOutcome::completed : RenderOutcome::notCompleted;
            break;
        }

        juce::Thread::sleep (pollMs);

        if (progress != nullptr)
            progress (render->getCurrentTaskProgress());
    }

    // After this returns the engine never calls the listener again.
    render->removeListener (&listener);

    // The last reference goes on the message thread, where the engine lets go of
    // what the render used.
    te::callBlocking ([&render] { render = nullptr; });
    return outcome;
}

bool runExportRender (ExportJobStatus& status, const std::function<te::RenderManager::Job::Ptr()>& create,
                      const std::function<bool()>& shouldExit, const std::function<void (float)>& progress,
                      double expectedLength)
{
    auto cancel = [&status] { status.set (ExportJobState::cancelled); return false; };
    auto fail = [&status] (const juce::String& message) { status.setFailed (message); return false; };

    if (shouldExit())
        return cancel();

    const auto outcome = runRenderFromJobThread (create, shouldExit, progress);

    if (outcome == RenderOutcome::noJob)
        return fail (TRANS ("Failed to create a rendering job"));

    if (outcome == RenderOutcome::cancelled)
        return cancel();

    // With nothing to render (an expected length of 0), a render that did not complete is no error
    // and the job goes on.
    if (expectedLength > 0.0 && outcome != RenderOutcome::completed)
        return fail (TRANS ("Failed to render"));

    if (progress != nullptr)
        progress (1.0f);

    // A cancel can arrive after the last poll, or during the progress call just made; without this
    // second look the job would go on to its next step.
    if (shouldExit())
        return cancel();

    return true;
}

double getEndOfClips (const te::AudioTrack& track)
{
    double end = 0.0;

    for (auto* clip : track.getClips())
        end = juce::jmax (end, clip->getPosition().getEnd());

    return end;
}

juce::String makePlainFileName (const juce::String& name, const juce::String& fallback)
{
    auto plain = juce::File::createLegalFileName (name.removeCharacters ("\r\n\t")).trim();

    // The trim has to be inside the loop: "../ .Bass" loses its slash above, then becomes ".
    // .Bass", ".Bass" and "Bass". Trimmed only at the end, the space would hide the last dot from
    // the test.
    while (plain.startsWithChar ('.'))
        plain = plain.substring (1).trimStart();

    return plain.isEmpty() ? fallback : plain;
}

BlockCopyResult copyFileInBlocks (const juce::File& source, const juce::File& destination, int outputBufferSize,
                                  const std::function<void (double)>& progress, const std::function<bool()>& shouldStop,
                                  const juce::File& nameForMessages)
{
    BlockCopyResult result;
    juce::FileInputStream in (source);

    if (! in.openedOk())
    {
        result.error = TRANS ("Failed to open a temporary file.");
        return result;
    }

    // FileOutputStream opens an existing file at its end, so old content left here would stay in
    // front of the copy.
    destination.deleteFile();

    auto writeFailure = [&] (const juce::String& reason)
    {
        result.reason = reason;
        result.error = te::describeFileFailure (TRANS ("Failed to write to a dest file: "),
                                                nameForMessages != juce::File() ? nameForMessages : destination, reason);
        result.writeFailed = true;
        return result;
    };

    const auto total = in.getTotalLength();
    juce::FileOutputStream out (destination, (size_t) outputBufferSize);

    if (! out.openedOk())
        return writeFailure (out.getStatus().getErrorMessage());

    juce::HeapBlock<char> block (4096);

    for (juce::int64 done = 0; done < total;)
    {
        if (shouldStop != nullptr && shouldStop())
        {
            result.stopped = true;
            return result;
        }

        // A source of 10000 bytes gives blocks of 4096, 4096 and 1808. The read still asks for
        // 4096, so the last block fails the comparison when the source grew during the copy as
        // well as when it shrank.
        const auto expected = (int) std::min<juce::int64> (4096, total - done);
        const auto got = in.read (block, 4096);

        if (got != expected)
        {
            result.error = TRANS ("Failed to read from a src file: ") + source.getFullPathName();
            return result;
        }

        if (! out.write (block, (size_t) got))
            return writeFailure (te::getWriteFailureReason (out));

        done += got;

        if (progress != nullptr)
            progress ((double) done / (double) total);
    }

    out.flush();

    // A full disk can take part of a buffered write without an error; only the
    // file's length tells.
    if (out.getStatus().failed() || destination.getSize() != total)
        return writeFailure (te::getWriteFailureReason (out));

    return result;
}

BesideCopyResult copyBesideThenReplace (const std::vector<juce::File>& sources, const std::vector<juce::File>& destinations,
                                        int outputBufferSize, const std::function<void (int, double)>& progress,
                                        const std::function<bool()>& shouldStop, const std::function<void (int)>& beforeEach,
                                        const std::vector<juce::File>& retired, const std::function<bool (int)>& betweenMoves)
{
    jassert (sources.size() == destinations.size());
    BesideCopyResult result;
    std::vector<std::unique_ptr<BesideFileClaim>> partials;
    std::vector<juce::File> completes;

    auto removePartials = [&partials]
    {
        for (auto& f : partials)
            f->getFile().deleteFile();
    };

    for (size_t i = 0; i < sources.size(); ++i)
    {
        const auto index = (int) i;

        if (beforeEach != nullptr)
            beforeEach (index);

        // The claim is taken before the copy creates the file and held until this function
        // returns, so a clean-up on another thread leaves the partial file alone.
        partials.push_back (std::make_unique<BesideFileClaim> (te::TemporaryFileManager::getTemporaryFileBeside (destinations[i])));
        completes.push_back (partials.back()->getFile());

        result.copy = copyFileInBlocks (sources[i], completes.back(), outputBufferSize,
                                        [&progress, index] (double p) { if (progress != nullptr) progress (index, p); },
                                        shouldStop, destinations[i]);

        if (! result.copy.wasOk())
        {
            removePartials();
            result.failedIndex = index;
            return result;
        }
    }

    const auto replaced = FileSetReplacement::replace (completes, destinations, retired, betweenMoves);

    // Nothing is removed here: the record, the set-aside files and the unmoved copies stay for a
    // later recovery to settle.
    if (replaced.stopped)
    {
        result.stopped = true;
        return result;
    }

    if (! replaced.wasOk())
    {
        removePartials();
        // The index counts the destinations first and then the retired files: with two
        // destinations, 2 means the first retired file.
        result.failedIndex = replaced.failedIndex;
        result.moveFailed = true;
        result.file = replaced.file;
        result.reason = replaced.reason;
    }

    return result;
}

KettoraManager* findApplicationKettoraManager()
{
    // Without an application instance the cast gives null too. The manager stays owned by the
    // application.
    if (auto* app = dynamic_cast<Application*> (juce::JUCEApplicationBase::getInstance()))
        return app->kettoraManager.get();

    return nullptr;
}

} // namespace Brevane
