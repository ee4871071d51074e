/*
 * Rewrites audio files as WAV with a time region silenced, or everything but that region, on a
 * pool with at most one thread per physical core. start() opens the sources, makes one job per
 * item and returns; the jobs write on pool threads and pass progress and results back through
 * atomics and a locked error list. An async update carries these to the message thread, where
 * onProgress or a single onComplete is called. setRequest() has to come before start(), which
 * stops what is left of the previous run first.
 */
#include "RegionMuteWorker.h"
#include "Engine/render/TalliedOutputStream.h"
#include "Engine/audio_files/SampleConversion.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>

namespace
{

class RegionMuteWorkerImpl  : public RegionMuteWorker,
                              private juce::AsyncUpdater
{
public:
    RegionMuteWorkerImpl()
    {
        formatManager.registerBasicFormats();
    }

    ~RegionMuteWorkerImpl() override
    {
        cancelPendingUpdate();
        // The job callbacks capture this, so the pool has to be empty before the members go.
        stopJobs();
    }

    const Request& getRequest() const override          { return request; }

    // Ignored during a run, so the items keep matching the error slots by index.
    void setRequest (const Request& r) override
    {
        jassert (! isRunning());

        if (! isRunning())
            request = r;
    }

    bool isRunning() const override
    {
        // The pool outlives its run until the next start, so the end is told by the count of
        // reports. Without a pool, as after an empty request, nothing runs.
        return hasPool.load() && numReported.load() < numJobs.load();
    }

    double getProgress() const override
    {
        auto total = totalSamples.load();

        if (total <= 0)
            return 0.0;

        return juce::jlimit (0.0, 1.0, (double) processed.load() / (double) total);
    }

    juce::StringArray getErrors() const override
    {
        const juce::ScopedLock sl (errorLock);
        return errors;
    }

    bool wasCancelled() const override      { return cancelled.load(); }

    // Returns false when a run is under way or a source can't be opened. A failed open still
    // reaches onComplete through the async update, with the reason in that item's error slot.
    bool start() override
    {
        JUCE_ASSERT_MESSAGE_THREAD

        if (isRunning())
        {
            triggerAsyncUpdate();
            sendChangeMessage();
            return false;
        }

        // Comes before the counters are cleared: a job still alive from the last run would add to
        // them afterwards.
        stopJobs();
        completionReported = false;
        totalSamples = 0;
        processed = 0;
        numReported = 0;
        numJobs = 0;
        cancelled = false;

        {
            const juce::ScopedLock sl (errorLock);
            errors.clear();

            // One empty slot per item, so that an error's index is its item's index.
            for (int i = 0; i < request.items.size(); ++i)
                errors.add ({});
        }

        if (request.items.isEmpty())
        {
            triggerAsyncUpdate();
            sendChangeMessage();
            return true;
        }

        // All sources are opened before anything is written: one that can't be
        // read stops the run, and the ones already opened are closed again.
        std::vector<std::unique_ptr<juce::AudioFormatReader>> readers;

        for (int i = 0; i < request.items.size(); ++i)
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (request.items.getReference (i).source));

            if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels == 0)
            {
                setError (i, "failed to open for read");
                readers.clear();
                totalSamples = 0;
                triggerAsyncUpdate();
                sendChangeMessage();
                return false;
            }

            totalSamples += juce::jmax ((juce::int64) 0, reader->lengthInSamples);
            readers.push_back (std::move (reader));
        }

        // Three items on eight cores get three threads, ten items on four cores get four.
        auto numThreads = juce::jmax (1, juce::jmin (request.items.size(), juce::SystemStats::getNumPhysicalCpus()));
        pool = std::make_unique<juce::ThreadPool> (numThreads);
        hasPool = true;
        numJobs = request.items.size();

        for (int i = 0; i < request.items.size(); ++i)
        {
            auto& item = request.items.getReference (i);

            auto* job = jobs.add (new Job (std::move (readers[(size_t) i]), item, request.muteOutside));

            // Runs on the job's thread. Async updates that pile up are merged, so onProgress may
            // be called less often than once a block.
            job->onBlock = [this] (int numSamples)
            {
                processed += numSamples;
                triggerAsyncUpdate();
                sendChangeMessage();
            };

            job->onFinished = [this, i] (const juce::Result& result)
            {
                // The error is stored before the count goes up, because the last count ends the
                // run and onComplete may read the errors at once. Success stores an empty text.
                setError (i, result.getErrorMessage());
                ++numReported;
                sendChangeMessage();
                triggerAsyncUpdate();
            };
        }

        // Added only when all callbacks are set, since a job may start at once. The false keeps
        // ownership with the jobs array.
        for (auto* job : jobs)
            pool->addJob (job, false);

        return true;
    }

    // Doesn't wait: a running job is only asked to exit and reports "canceled" itself after its
    // current block. A job that has already finished is also passed to reportUnstartedCancel(),
    // where its first report stands.
    void cancel() override
    {
        if (! hasPool.load())
            return;

        cancelled = true;

        const juce::ScopedLock sl (jobListLock);

        // A job still queued is taken off the pool (which would otherwise drop it
        // unrun, and the run would never end) and reports its cancel itself.
        for (auto* job : jobs)
            if (pool->removeJob (job, true, 0))
                job->reportUnstartedCancel();
    }

    bool waitForCompletion (int timeoutMs) override
    {
        if (pool == nullptr)
            return true;

        // Queued jobs are waited for too: taking them off the pool unrun would
        // leave the run without their results for ever.
        auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
        const juce::ScopedLock sl (jobListLock);

        for (auto* job : jobs)
        {
            // All jobs share one deadline: with 1000 ms and a first job taking 300, the second
            // gets 700. The jmin stops the unsigned subtraction wrapping once the deadline has
            // passed.
            auto left = (int) (end - juce::jmin (end, juce::Time::getMillisecondCounter()));

            if (! pool->waitForJobToFinish (job, left))
                return false;
        }

        return true;
    }

private:
    //==============================================================================
    /** Writes one file. It owns the reader of its source and closes it as soon as
        the file is done. */
    class Job  : public juce::ThreadPoolJob
    {
    public:
        Job (std::unique_ptr<juce::AudioFormatReader> r, const RegionMuteItem& item, bool outside)
            : juce::ThreadPoolJob ("rmw"),
              reader (std::move (r)), destination (item.destination),
              regionStart (item.regionStart), regionEnd (item.regionEnd), muteOutside (outside)
        {
        }

        JobStatus runJob() override
        {
            auto result = writeFile();
            // Closed before reporting, so the source is no longer held open by this job when its
            // result is seen.
            reader.reset();
            report (result);
            return jobHasFinished;
        }

        /** For a job taken off the pool before it started. */
        void reportUnstartedCancel()
        {
            if (! reported.load())
                reader.reset();

            report (juce::Result::fail ("canceled"));
        }

        /** The first report of a run counts; the job's own and a cancel's may race. */
        void report (const juce::Result& result)
        {
            if (! reported.exchange (true) && onFinished != nullptr)
                onFinished (result);
        }

        std::function<void (int)> onBlock;
        std::function<void (const juce::Result&)> onFinished;

    private:
        std::unique_ptr<juce::AudioFormatReader> reader;
        const juce::File destination;
        const double regionStart, regionEnd;
        const bool muteOutside;
        std::atomic<bool> reported { false };

        static constexpr int blockSize = 4096;

        static juce::int64 toSample (double sampleRate, double seconds)
        {
            // Truncated toward zero; kept within what an int64 holds for absurd ranges.
            auto s = sampleRate * seconds;
            // Converting a double beyond the int64 range is undefined, hence the limit. At 48 kHz,
            // -0.5 s gives -24000, a start before the file, which the comparison in passes()
            // handles.
            return (juce::int64) juce::jlimit (-9.0e18, 9.0e18, std::isfinite (s) ? s : (s > 0 ? 9.0e18 : -9.0e18));
        }

        juce::Result writeFile()
        {
            const juce::ScopedNoDenormals noDenormals;

            auto sampleRate = reader->sampleRate;
            auto numChannels = (int) reader->numChannels;
            auto length = reader->lengthInSamples;

            // Written beside the destination and moved over it only when complete.
            juce::TemporaryFile temp (destination, juce::TemporaryFile::useHiddenFile);

            auto fileStream = std::make_unique<juce::FileOutputStream> (temp.getFile(), 16384);

            if (fileStream->failedToOpen())
                return juce::Result::fail ("failed to open for write");

            // A FileOutputStream opens an existing file at its end, so it is rewound and cut to
            // start empty.
            fileStream->setPosition (0);
            fileStream->truncate();

            // Kept outside the stream so that it can still be read once the writer has deleted the
            // stream.
            tracktion_engine::TalliedOutputStream::Tally tally;
            auto tallied = std::make_unique<tracktion_engine::TalliedOutputStream> (std::move (fileStream), tally);

            auto bits = reader->bitsPerSample;

            // WAV is written at these depths only; a 20-bit source, for example, becomes 24-bit.
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
                bits = 24;

            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (tallied.get(), sampleRate,
                                                                                  juce::AudioChannelSet::canonicalChannelSet (numChannels),
                                                                                  (int) bits, reader->metadataValues, 0));

            // Without a writer, tallied still owns the stream and frees it.
            if (writer == nullptr)
                return juce::Result::fail ("failed to create a format writer");

            tallied.release();   // the writer owns it now

            // A 10 ms fade: 480 steps at 48 kHz. The minimum of 1 keeps the gain division below
            // valid at very low rates.
            const auto fadeLength = juce::jmax (1, juce::roundToInt (sampleRate * 0.01));
            const auto startSample = toSample (sampleRate, regionStart);
            const auto endSample = toSample (sampleRate, regionEnd);

            // The end is exclusive: 1 to 2 s at 48 kHz covers samples 48000 to 95999. An empty or
            // reversed region contains nothing, so the file passes whole, or is all silent with
            // muteOutside.
            auto passes = [&] (juce::int64 i)
            {
                auto inside = i >= startSample && i < endSample;
                return inside == muteOutside;
            };

            // The gain as a count of fade steps, so a ramp ends exactly at 0 or 1.
            int level = passes (0) ? fadeLength : 0;

            juce::AudioBuffer<float> buffer (numChannels, blockSize);

            for (juce::int64 p = 0; p < length && ! shouldExit();)
            {
                auto n = (int) juce::jmin ((juce::int64) blockSize, length - p);

                if (! reader->read (buffer.getArrayOfWritePointers(), numChannels, p, n))
                    return juce::Result::fail ("failed to read");

                auto* const* channels = buffer.getArrayOfWritePointers();

                for (int k = 0; k < n; ++k)
                {
                    // The level moves one step per sample and carries over between blocks, so a
                    // fade starts at the boundary and runs on past it. Muting from sample 48000
                    // with 480 steps reaches silence at 48479; a muted region of 100 samples only
                    // gets down to 380/480 before rising again.
                    if (passes (p + k))
                    {
                        if (level < fadeLength)
                            ++level;
                    }
                    else if (level > 0)
                    {
                        --level;
                    }

                    if (level < fadeLength)
                    {
                        auto gain = (float) level / (float) fadeLength;

                        for (int c = 0; c < numChannels; ++c)
                            channels[c][k] *= gain;
                    }
                }

                if (! tracktion_engine::writeFloatSamples (*writer, buffer, 0, n))
                    return juce::Result::fail ("failed to write");

                p += n;

                if (onBlock != nullptr)
                    onBlock (n);
            }

            // Checked before the destination is touched. On the way out the writer closes the file
            // first, then temp deletes it, as locals are destroyed in reverse order.
            if (shouldExit())
                return juce::Result::fail ("canceled");

            // Deleting the writer completes the WAV header and closes the file, which the size
            // check and the move below depend on.
            writer.reset();

            // A full disk may refuse only the last bytes, as the file closes.
            if (tally.failed || ! tally.isComplete (temp.getFile()))
                return juce::Result::fail ("failed to write");

            if (! temp.overwriteTargetFileWithTemporary())
                return juce::Result::fail ("failed to write");

            return juce::Result::ok();
        }

        JUCE_DECLARE_NON_COPYABLE (Job)
    };

    //==============================================================================
    juce::AudioFormatManager formatManager;
    Request request;

    juce::CriticalSection errorLock;
    juce::StringArray errors;

    juce::CriticalSection jobListLock;
    juce::OwnedArray<Job> jobs;
    std::unique_ptr<juce::ThreadPool> pool;
    // Mirrors whether pool is set, so that isRunning() can be asked from another thread without
    // touching the pointer.
    std::atomic<bool> hasPool { false };

    std::atomic<juce::int64> totalSamples { 0 };
    std::atomic<juce::int64> processed { 0 };
    std::atomic<int> numJobs { 0 }, numReported { 0 };
    std::atomic<bool> cancelled { false };
    // Not atomic: start() and handleAsyncUpdate() use it on the message thread only.
    bool completionReported = false;

    void setError (int index, const juce::String& text)
    {
        const juce::ScopedLock sl (errorLock);
        errors.set (index, text);
    }

    /** Ends the previous run: no job or reader is deleted before its thread has let go of it. */
    void stopJobs()
    {
        if (pool != nullptr)
        {
            {
                // Held for the signalling only, not for the wait below. All jobs are told first,
                // so they wind down together.
                const juce::ScopedLock sl (jobListLock);

                for (auto* job : jobs)
                    job->signalJobShouldExit();
            }

            // A job stops after its current block; waiting on is safer than freeing it under its thread.
            while (! pool->removeAllJobs (true, 5000))
                juce::Logger::outputDebugString ("region mute: waiting for a job to stop");

            hasPool = false;
            pool.reset();
        }

        const juce::ScopedLock sl (jobListLock);
        // The pool doesn't own the jobs, so they are freed here, after its threads have ended.
        jobs.clear();
    }

    void handleAsyncUpdate() override
    {
        // Updates triggered late by the last jobs land here after the end was reported and must
        // not call onComplete twice.
        if (completionReported)
            return;

        if (! isRunning())
        {
            // onComplete may drop the owner's reference.
            Ptr keepAlive (this);
            // Set before the callback: onComplete may call start(), which clears the flag for the
            // new run, and setting it afterwards would swallow that run's updates.
            completionReported = true;

            if (onComplete != nullptr)
                onComplete();

            return;
        }

        if (onProgress != nullptr)
            onProgress (getProgress());
    }

    JUCE_DECLARE_NON_COPYABLE (RegionMuteWorkerImpl)
};

} // namespace

RegionMuteWorker::Ptr RegionMuteWorker::create()
{
    return new RegionMuteWorkerImpl();
}
