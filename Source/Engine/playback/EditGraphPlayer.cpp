#include "EditGraph.h"
#include "EditGraphInfo.h"
#include "Engine/audio_files/AudioFileManager.h"
#include "Engine/core/Engine.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace tracktion_engine
{

// How far playback reads ahead of the play position (about ten seconds), and how
// long a block may wait for the read-ahead to catch up (after a jump) before it
// plays silence instead.
static constexpr int readAheadSamples = 480000;
static constexpr int readAheadTimeoutMs = 500;

namespace
{
    // Positions closer than this (in samples) count as the same, so times that went
    // through seconds and back still land on whole samples.
    constexpr double positionTolerance = 1.0e-6;

    int firstSampleAtOrAfter (double position, double blockStart, int numSamples)
    {
        auto index = std::ceil (position - blockStart - positionTolerance);
        return (int) juce::jlimit (0.0, (double) numSamples, index);
    }

    bool isWholeSample (double position)
    {
        return std::abs (position - std::round (position)) < positionTolerance;
    }

    // Five samples around a position, the history the Lagrange interpolator needs.
    constexpr int interpolatorHistory = 5;
}

//==============================================================================
struct EditGraph::Player::ClipStream
{
    explicit ClipStream (const ClipInfo& c) : info (c) {}

    const ClipInfo& info;
    juce::AudioFormatReader* reader = nullptr;     // owned by the track's state
    int numChannels = 0;
    double fileSampleRate = 0.0;
    juce::int64 fileLength = 0;
    double ratio = 1.0;                            // file samples per output sample

    juce::LagrangeInterpolator interpolators[2];
    bool streaming = false;
    double nextOutputSample = 0.0;
    juce::int64 nextInputSample = 0;
};

struct EditGraph::Player::TrackState
{
    explicit TrackState (const TrackInfo& t) : info (t) {}

    const TrackInfo& info;
    juce::OwnedArray<ClipStream> clips;
    juce::OwnedArray<juce::AudioFormatReader> readers;
    juce::Array<juce::File> readerFiles;

    juce::AudioBuffer<float> mix, clipSamples, fileSamples;
    juce::AudioBuffer<float> ahead;     // several blocks of the track's output (see process)
    bool audible = false;
};

//==============================================================================
/** Runs the independent parts of a process() call on a few threads: first the
    tracks (independent until the master sum), then, for calls of several blocks,
    the master sum in slices of time, each adding the tracks in track order, so
    the result doesn't depend on the number of threads.

    Nobody spins: helpers sleep on a condition variable between batches, and the
    calling thread, once it has taken every task left, sleeps until the last one
    being done elsewhere is finished. Renders hand over many blocks per call (see
    process), so waking the helpers is rare next to the work they are woken for.
    The calling thread never waits for a helper that hasn't started: it takes
    the tasks itself, and a helper that wakes late just finds nothing to do. */
class EditGraph::Player::Worker
{
public:
    explicit Worker (int numThreads)
    {
        for (int i = 1; i < numThreads; ++i)
        {
            auto* t = threads.add (new HelperThread (*this));
            t->startThread (juce::Thread::Priority::high);
        }
    }

    ~Worker()
    {
        {
            const std::lock_guard<std::mutex> sl (lock);
            exiting = true;
        }

        batchPublished.notify_all();

        for (auto* t : threads)
            t->stopThread (5000);
    }

    int getNumThreads() const noexcept     { return threads.size() + 1; }

    /** Calls task (i) for every i in 0 … numTasks - 1, spread over the threads, and
        returns once all are done. */
    void run (int numTasks, const std::function<void (int)>& task)
    {
        {
            const std::lock_guard<std::mutex> sl (lock);
            currentTask = &task;
            batchSize = numTasks;
            tasksDone = 0;
            nextTask = 0;
            ++generation;
        }

        batchPublished.notify_all();

        while (doNextTask()) {}

        std::unique_lock<std::mutex> sl (lock);
        allTasksDone.wait (sl, [this] { return tasksDone.load() == batchSize; });
        currentTask = nullptr;
    }

private:
    struct HelperThread  : public juce::Thread
    {
        explicit HelperThread (Worker& w)  : juce::Thread ("Mix helper"), owner (w) {}

        void run() override
        {
            juce::uint64 lastSeen = 0;

            while (owner.waitForBatch (lastSeen))
                while (owner.doNextTask()) {}
        }

        Worker& owner;
    };

    juce::OwnedArray<HelperThread> threads;

    std::mutex lock;
    std::condition_variable batchPublished, allTasksDone;
    juce::uint64 generation = 0;    // guarded by lock
    bool exiting = false;           // guarded by lock

    // Written under the lock before nextTask is reset; a thread that takes a
    // ticket (an index below batchSize) reads them after that reset.
    const std::function<void (int)>* currentTask = nullptr;
    int batchSize = 0;

    std::atomic<int> nextTask { 0 }, tasksDone { 0 };

    /** Sleeps until a batch newer than lastSeen is published; false when the worker is going. */
    bool waitForBatch (juce::uint64& lastSeen)
    {
        std::unique_lock<std::mutex> sl (lock);
        batchPublished.wait (sl, [&] { return exiting || generation != lastSeen; });
        lastSeen = generation;
        return ! exiting;
    }

    bool doNextTask()
    {
        auto index = nextTask++;

        if (index >= batchSize)
            return false;

        (*currentTask) (index);

        // Told under the lock, so the calling thread can't miss it between
        // looking at the count and going to sleep.
        if (++tasksDone == batchSize)
        {
            const std::lock_guard<std::mutex> sl (lock);
            allTasksDone.notify_one();
        }

        return true;
    }
};

//==============================================================================
EditGraph::Player::Player (std::shared_ptr<const EditGraph> g, double rate, int blockSize)
    : graph (std::move (g)), sampleRate (rate), maxBlockSize (juce::jmax (1, blockSize))
{
    jassert (graph != nullptr && sampleRate > 0.0);
}

EditGraph::Player::~Player()
{
    if (prepared)
        release();
}

void EditGraph::Player::setRendering (bool isRendering)
{
    jassert (! prepared);
    rendering = isRendering;
}

void EditGraph::Player::setNumThreads (int n)
{
    jassert (! prepared);
    numThreads = juce::jlimit (1, 64, n);
}

void EditGraph::Player::setTrackInputs (TrackInputs* inputs) noexcept
{
    jassert (! prepared);
    trackInputs = inputs;
}

bool EditGraph::Player::isPrepared() const noexcept
{
    return prepared;
}

void EditGraph::Player::prepare (const Player* takingOverFrom)
{
    if (prepared)
        release();

    auto& g = *graph;

    for (auto& trackInfo : g.trackInfos)
    {
        auto* ts = tracks.add (new TrackState (*trackInfo));
        int maxFileSamplesPerBlock = maxBlockSize;

        for (auto& clipInfo : trackInfo->clips)
        {
            auto* cs = ts->clips.add (new ClipStream (clipInfo));
            auto& file = clipInfo.file.getFile();
            auto readerIndex = ts->readerFiles.indexOf (file);

            // A track's clips play one after another on one thread, so they share readers.
            if (readerIndex < 0)
            {
                auto& files = clipInfo.file.getEngine().getAudioFileManager();
                auto reader = files.createReader (clipInfo.file);

                if (reader == nullptr || reader->sampleRate <= 0.0)
                    continue;

                // Playback reads through a buffer filled ahead on another thread, so the
                // audio thread never waits on the disk; a render reads the file directly.
                if (! rendering)
                {
                    auto buffered = std::make_unique<juce::BufferingAudioReader> (reader.release(), files.getReadAheadThread(),
                                                                                  readAheadSamples);
                    buffered->setReadTimeout (readAheadTimeoutMs);
                    reader = std::move (buffered);
                }

                readerIndex = ts->readers.size();
                ts->readers.add (reader.release());
                ts->readerFiles.add (file);
            }

            cs->reader = ts->readers.getUnchecked (readerIndex);
            cs->numChannels = juce::jlimit (1, 2, (int) cs->reader->numChannels);
            cs->fileSampleRate = cs->reader->sampleRate;
            cs->fileLength = cs->reader->lengthInSamples;
            cs->ratio = clipInfo.readSpeed * cs->fileSampleRate / sampleRate;

            auto perBlock = (int) std::ceil ((maxBlockSize + 1) * cs->ratio) + 2 * interpolatorHistory;
            maxFileSamplesPerBlock = juce::jmax (maxFileSamplesPerBlock, perBlock);
        }

        ts->mix.setSize (2, maxBlockSize);
        ts->clipSamples.setSize (2, maxBlockSize);
        ts->fileSamples.setSize (2, maxFileSamplesPerBlock);
    }

    masterBuffer.setSize (2, maxBlockSize);

    // Plugins the running player already prepared at this rate are left alone.
    auto alreadyInitialised = [this, takingOverFrom] (Plugin* p)
    {
        return takingOverFrom != nullptr
            && takingOverFrom->prepared
            && takingOverFrom->sampleRate == sampleRate
            && takingOverFrom->maxBlockSize == maxBlockSize
            && takingOverFrom->initialisedPlugins.contains (p);
    };

    PluginInitialisationInfo initInfo;
    initInfo.sampleRate = sampleRate;
    initInfo.blockSizeSamples = maxBlockSize;

    auto initialise = [&] (Plugin* p)
    {
        if (p == nullptr || initialisedPlugins.contains (p))
            return;

        if (! alreadyInitialised (p))
            p->initialise (initInfo);

        initialisedPlugins.add (p);
    };

    for (auto& t : g.trackInfos)
    {
        for (auto* p : t->plugins)
            initialise (p);

        initialise (t->volume.get());

        for (auto* p : t->meters)
            initialise (p);
    }

    if (g.master->enabled)
    {
        for (auto* p : g.master->plugins)
            initialise (p);

        initialise (g.master->volume.get());
    }

    if (numThreads > 1 && tracks.size() > 1)
    {
        worker = std::make_unique<Worker> (numThreads);

        for (auto* t : tracks)
            t->ahead.setSize (2, maxBlockSize * maxBlocksAhead);

        masterAhead.setSize (2, maxBlockSize * maxBlocksAhead);
    }

    prepared = true;
}

void EditGraph::Player::release (const Player* handingOverTo)
{
    worker.reset();

    for (auto* p : initialisedPlugins)
    {
        auto keptBySuccessor = handingOverTo != nullptr
                                && handingOverTo->prepared
                                && handingOverTo->initialisedPlugins.contains (p);

        if (! keptBySuccessor)
            p->deinitialise();
    }

    initialisedPlugins.clear();
    tracks.clear();
    prepared = false;
}

void EditGraph::Player::reset()
{
    for (auto* t : tracks)
        for (auto* c : t->clips)
            c->streaming = false;

    for (auto* p : initialisedPlugins)
        p->reset();
}

//==============================================================================
namespace
{
    void readFile (juce::AudioFormatReader& reader, int numChannels, juce::AudioBuffer<float>& dest,
                   juce::int64 start, int numSamples)
    {
        float* channels[2] = { dest.getWritePointer (0), dest.getWritePointer (1) };
        reader.read (channels, numChannels, start, numSamples);
    }

    /** Sets the interpolators up so their next output lies exactly at position. */
    void primeInterpolators (juce::LagrangeInterpolator* interpolators, int numChannels,
                             juce::AudioFormatReader& reader, juce::AudioBuffer<float>& scratch,
                             double position)
    {
        auto whole = (juce::int64) std::floor (position);
        auto fraction = position - (double) whole;
        float unused[interpolatorHistory];

        // The history is the five samples around the position; then one output at
        // speed 'fraction' leaves the read position that far past the centre one.
        readFile (reader, numChannels, scratch, whole - 2, interpolatorHistory);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* history = scratch.getReadPointer (ch);
            interpolators[ch].reset();
            interpolators[ch].process (1.0, history, unused, interpolatorHistory - 1);
            interpolators[ch].process (fraction, history + interpolatorHistory - 1, unused, 1);
        }
    }

    float getFadeGain (double t, double start, double end, double fadeIn, double fadeOut)
    {
        auto gain = 1.0;

        if (fadeIn > 0.0 && t - start < fadeIn)
            gain *= juce::jmax (0.0, t - start) / fadeIn;

        if (fadeOut > 0.0 && end - t < fadeOut)
            gain *= juce::jmax (0.0, end - t) / fadeOut;

        return (float) gain;
    }
}

void EditGraph::Player::processTrack (TrackState& ts, EditTimeRange time, int numSamples)
{
    auto& info = ts.info;
    const auto blockStart = time.getStart() * sampleRate;

    ts.mix.setSize (2, numSamples, false, false, true);
    ts.mix.clear();
    ts.audible = ! info.honourMuteAndSolo || info.track->isAudible();

    PluginRenderContext rc;
    rc.destBuffer = &ts.mix;
    rc.bufferStartSample = 0;
    rc.bufferNumSamples = numSamples;
    rc.editTime = time;
    rc.isPlaying = playing;
    rc.isRendering = rendering;

    if (ts.audible)
    {
        for (auto* cs : ts.clips)
        {
            if (! playing)
            {
                cs->streaming = false;
                continue;
            }

            auto& ci = cs->info;
            auto first = firstSampleAtOrAfter (ci.start * sampleRate, blockStart, numSamples);
            auto end = firstSampleAtOrAfter (ci.end * sampleRate, blockStart, numSamples);

            if (cs->reader == nullptr || first >= end)
            {
                cs->streaming = false;
                continue;
            }

            auto num = end - first;
            auto firstOutput = blockStart + first;
            auto filePosition = (firstOutput / sampleRate - ci.start + ci.readOffset) * ci.readSpeed * cs->fileSampleRate;

            if (filePosition >= (double) cs->fileLength + interpolatorHistory
                 || filePosition + num * cs->ratio < -interpolatorHistory)
            {
                cs->streaming = false;
                continue;
            }

            if (cs->ratio == 1.0 && isWholeSample (filePosition))
            {
                // Same rate, same speed: the samples themselves.
                readFile (*cs->reader, cs->numChannels, ts.clipSamples, (juce::int64) std::round (filePosition), num);
                cs->streaming = false;
            }
            else
            {
                if (! cs->streaming || std::abs (firstOutput - cs->nextOutputSample) > positionTolerance)
                {
                    primeInterpolators (cs->interpolators, cs->numChannels, *cs->reader, ts.fileSamples, filePosition);
                    cs->nextInputSample = (juce::int64) std::floor (filePosition) + 3;
                }

                auto toRead = juce::jmin (ts.fileSamples.getNumSamples(),
                                          (int) std::ceil ((num + 1) * cs->ratio) + interpolatorHistory);
                readFile (*cs->reader, cs->numChannels, ts.fileSamples, cs->nextInputSample, toRead);

                int used = 0;

                for (int ch = 0; ch < cs->numChannels; ++ch)
                    used = cs->interpolators[ch].process (cs->ratio, ts.fileSamples.getReadPointer (ch),
                                                          ts.clipSamples.getWritePointer (ch), num);

                cs->nextInputSample += used;
                cs->nextOutputSample = firstOutput + num;
                cs->streaming = end == numSamples;
            }

            auto* left = ts.clipSamples.getReadPointer (0);
            auto* right = ts.clipSamples.getReadPointer (cs->numChannels > 1 ? 1 : 0);
            auto* outL = ts.mix.getWritePointer (0, first);
            auto* outR = ts.mix.getWritePointer (1, first);

            auto firstTime = firstOutput / sampleRate;
            auto lastTime = (firstOutput + num - 1) / sampleRate;
            auto inFade = (ci.fadeIn > 0.0 && firstTime - ci.start < ci.fadeIn)
                       || (ci.fadeOut > 0.0 && ci.end - lastTime < ci.fadeOut);

            if (! inFade)
            {
                juce::FloatVectorOperations::addWithMultiply (outL, left, ci.gainLeft, num);
                juce::FloatVectorOperations::addWithMultiply (outR, right, ci.gainRight, num);
                continue;
            }

            for (int i = 0; i < num; ++i)
            {
                auto g = getFadeGain ((firstOutput + i) / sampleRate, ci.start, ci.end, ci.fadeIn, ci.fadeOut);
                outL[i] += left[i] * ci.gainLeft * g;
                outR[i] += right[i] * ci.gainRight * g;
            }
        }

        if (trackInputs != nullptr)
            trackInputs->addTrackInputs (*info.track, ts.mix, numSamples);

        for (auto* p : info.plugins)
            if (p->shouldProcess())
                p->applyToBuffer (rc);

        if (info.volume != nullptr)
            info.volume->applyToBuffer (rc);
    }
    else
    {
        for (auto* cs : ts.clips)
            cs->streaming = false;
    }

    // The meters show what the track adds to the mix; renders leave them alone.
    if (! rendering)
        for (auto* p : info.meters)
            p->applyToBuffer (rc);
}

void EditGraph::Player::processTrackAhead (TrackState& ts, EditTimeRange callTime, int totalSamples)
{
    // The same blocks, and block times, as process() gives the master.
    for (int done = 0; done < totalSamples;)
    {
        auto numSamples = juce::jmin (maxBlockSize, totalSamples - done);
        auto start = callTime.getStart() + done / sampleRate;
        processTrack (ts, EditTimeRange (start, start + numSamples / sampleRate), numSamples);

        for (int ch = 0; ch < 2; ++ch)
            ts.ahead.copyFrom (ch, done, ts.mix, ch, 0, numSamples);

        done += numSamples;
    }
}

void EditGraph::Player::processTracks (EditTimeRange time, int numSamples)
{
    if (worker != nullptr)
    {
        worker->run (tracks.size(), [&] (int i) { processTrack (*tracks.getUnchecked (i), time, numSamples); });
        return;
    }

    for (auto* t : tracks)
        processTrack (*t, time, numSamples);
}

void EditGraph::Player::processTracksAhead (EditTimeRange callTime, int totalSamples)
{
    worker->run (tracks.size(), [&] (int i) { processTrackAhead (*tracks.getUnchecked (i), callTime, totalSamples); });

    // The master sum in slices of the call, each adding the tracks in track order
    // (the order a single thread adds them in, so the sums are the same). A track
    // that wasn't audible left silence in its buffer.
    // Raw pointers: the buffers' own methods keep a flag that the slices would share.
    const int numSlices = worker->getNumThreads();
    const int sliceLength = (totalSamples + numSlices - 1) / numSlices;
    float* const* sum = masterAhead.getArrayOfWritePointers();

    worker->run (numSlices, [&] (int slice)
    {
        const int start = slice * sliceLength;
        const int num = juce::jmin (sliceLength, totalSamples - start);

        if (num <= 0)
            return;

        for (int ch = 0; ch < 2; ++ch)
        {
            juce::FloatVectorOperations::clear (sum[ch] + start, num);

            for (auto* t : tracks)
                juce::FloatVectorOperations::add (sum[ch] + start, t->ahead.getReadPointer (ch, start), num);
        }
    });
}

void EditGraph::Player::process (EditTimeRange editTime, juce::AudioBuffer<float>& stereoOut)
{
    process (editTime, stereoOut, true);
}

void EditGraph::Player::process (EditTimeRange editTime, juce::AudioBuffer<float>& stereoOut, bool isPlaying)
{
    playing = isPlaying;
    stereoOut.clear();

    jassert (prepared);

    if (! prepared)
        return;

    const auto totalSamples = stereoOut.getNumSamples();

    // Several blocks at once (renders): each thread takes its tracks through all of
    // them first, so the threads meet once per call rather than once per block.
    const bool tracksAhead = worker != nullptr && totalSamples > maxBlockSize
                              && totalSamples <= maxBlockSize * maxBlocksAhead;

    if (tracksAhead)
        processTracksAhead (editTime, totalSamples);

    for (int done = 0; done < totalSamples;)
    {
        auto numSamples = juce::jmin (maxBlockSize, totalSamples - done);
        auto start = editTime.getStart() + done / sampleRate;
        EditTimeRange time (start, start + numSamples / sampleRate);

        if (! tracksAhead)
            processTracks (time, numSamples);

        masterBuffer.setSize (2, numSamples, false, false, true);

        if (tracksAhead)
        {
            for (int ch = 0; ch < 2; ++ch)
                masterBuffer.copyFrom (ch, 0, masterAhead, ch, done, numSamples);
        }
        else
        {
            masterBuffer.clear();

            for (auto* t : tracks)
                if (t->audible)
                    for (int ch = 0; ch < 2; ++ch)
                        masterBuffer.addFrom (ch, 0, t->mix, ch, 0, numSamples);
        }

        processMaster (time, numSamples);

        if (stereoOut.getNumChannels() == 1)
        {
            stereoOut.addFrom (0, done, masterBuffer, 0, 0, numSamples, 0.5f);
            stereoOut.addFrom (0, done, masterBuffer, 1, 0, numSamples, 0.5f);
        }
        else
        {
            for (int ch = 0; ch < juce::jmin (2, stereoOut.getNumChannels()); ++ch)
                stereoOut.copyFrom (ch, done, masterBuffer, ch, 0, numSamples);
        }

        done += numSamples;
    }
}

void EditGraph::Player::processMaster (EditTimeRange time, int numSamples)
{
    auto& master = *graph->master;

    if (! master.enabled)
        return;

    PluginRenderContext rc;
    rc.destBuffer = &masterBuffer;
    rc.bufferStartSample = 0;
    rc.bufferNumSamples = numSamples;
    rc.editTime = time;
    rc.isPlaying = playing;
    rc.isRendering = rendering;

    for (auto* p : master.plugins)
        if (p->shouldProcess())
            p->applyToBuffer (rc);

    if (master.volume != nullptr)
        master.volume->applyToBuffer (rc);

    // Linear from 0 s, and down to silence at the edit's end.
    auto length = graph->editLength;
    auto firstTime = time.getStart();
    auto lastTime = time.getStart() + (numSamples - 1) / sampleRate;

    if (playing && ((master.fadeIn > 0.0 && firstTime < master.fadeIn)
                     || (master.fadeOut > 0.0 && length - lastTime < master.fadeOut)))
    {
        auto* left = masterBuffer.getWritePointer (0);
        auto* right = masterBuffer.getWritePointer (1);
        auto blockStart = time.getStart() * sampleRate;

        for (int i = 0; i < numSamples; ++i)
        {
            auto g = getFadeGain ((blockStart + i) / sampleRate, 0.0, length, master.fadeIn, master.fadeOut);
            left[i] *= g;
            right[i] *= g;
        }
    }
}

} // namespace tracktion_engine
