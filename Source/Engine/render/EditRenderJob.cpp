#include "EditRenderJob.h"
#include "TalliedOutputStream.h"
#include "Engine/audio_files/AudioFileFormatManager.h"
#include "Engine/core/BlockingFunction.h"
#include "Engine/model/Edit.h"
#include "Engine/playback/EditGraph.h"
#include "Engine/core/Engine.h"
#include "Engine/core/TemporaryFileManager.h"
#include <cmath>

namespace tracktion_engine
{

namespace
{
    std::atomic<int> numRenderThreads { 0 };   // 0: one per core
}

void EditRenderJob::setNumRenderThreads (int n)     { numRenderThreads = juce::jmax (0, n); }

int EditRenderJob::getNumRenderThreads()
{
    auto n = numRenderThreads.load();
    return n > 0 ? n : juce::jmax (1, juce::SystemStats::getNumCpus());
}

//==============================================================================
RenderManager::Job::Ptr EditRenderJob::getOrCreateRenderJob (Engine& targetEngine, const Renderer::Parameters& params,
                                                            bool deleteOnCompletion, bool silenceOnBackup, bool reverse)
{
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        RenderManager::Job::Ptr job;
        callBlocking ([&] { job = getOrCreateRenderJob (targetEngine, params, deleteOnCompletion, silenceOnBackup, reverse); });
        return job;
    }

    auto& manager = targetEngine.getRenderManager();

    // A render with a block tap is its caller's alone: joining one already under
    // way would miss the blocks written so far.
    if (params.onBlockWritten == nullptr)
        if (auto existing = manager.findJob (params.destFile))
            return existing;

    if (params.edit == nullptr)
        return {};

    RenderManager::Job::Ptr job (new EditRenderJob (targetEngine, params));
    manager.addJob (job);
    return job;
}

EditRenderJob::EditRenderJob (Engine& e, const Renderer::Parameters& p)
    : RenderManager::Job (e, "Render " + p.destFile.getFileName(), p.edit, p.destFile),
      params (p)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (params.edit != nullptr);

    auto& renderedEdit = *params.edit;
    engine.getRenderManager().editRenderJobCreated (renderedEdit);

    if (params.time.isEmpty())
        return;

    // Track and clip renders are heard dry of the master chain and whatever the
    // mute and solo states; a mix of the edit sounds as playback does.
    EditGraph::Options options;
    options.tracksToDo = params.tracksToDo;
    options.allowedClips = params.allowedClips;
    options.usePlugins = params.usePlugins;
    options.useMasterChain = params.useMasterPlugins;
    options.honourMuteAndSolo = params.useMasterPlugins;
    options.buildMissingProxiesNow = true;
    options.copyPlugins = true;

    graph = EditGraph::build (renderedEdit, options);
}

EditRenderJob::~EditRenderJob() = default;

void EditRenderJob::releaseResources()
{
    graph.reset();
}

//==============================================================================
bool EditRenderJob::render()
{
    const auto sampleRate = params.sampleRateForAudio;

    if (graph == nullptr || sampleRate <= 0.0 || destFile == juce::File())
        return false;

    if ((juce::int64) std::llround (params.time.getLength() * sampleRate) <= 0)
        return false;

    if (! graph->createMissingProxies ([this] { return shouldStop(); }) || shouldStop())
        return false;

    auto* format = params.audioFormat != nullptr ? params.audioFormat
                                                 : engine.getAudioFileFormatManager().getWavFormat();

    if (format == nullptr)
        return false;

    auto folder = destFile.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;

    // Written beside the destination and moved over it only when complete; the
    // temporary file is deleted whatever happens, and one a killed render leaves
    // has a hidden name no export pattern matches.
    juce::TemporaryFile temp (destFile, TemporaryFileManager::getTemporaryFileBeside (destFile));
    const int numChannels = params.mustRenderInMono ? 1 : 2;

    TalliedOutputStream::Tally written;

    {
        auto writer = TalliedOutputStream::createWriterFor (*format, temp.getFile(), written, sampleRate,
                                                            (unsigned int) numChannels, params.bitDepth, params.quality);
        if (writer == nullptr)
            return false;

        if (! writeBlocks (*writer))
            return false;
    }   // the writer is flushed and the file closed here

    // Every byte the writer wrote, the closing ones included, must be on the disk.
    if (! written.isComplete (temp.getFile()))
        return false;

    if (shouldStop())
        return false;

    return temp.overwriteTargetFileWithTemporary();
}

bool EditRenderJob::writeBlocks (juce::AudioFormatWriter& writer)
{
    const auto sampleRate = params.sampleRateForAudio;
    const auto start = params.time.getStart();
    const auto numFrames = (juce::int64) std::llround (params.time.getLength() * sampleRate);
    const int blockSize = juce::jmax (1, params.blockSizeForAudio);

    // The player's helper threads mix the tracks a few calls ahead of this one.
    const int chunkSize = blockSize * EditGraph::Player::blocksPerRenderCall;

    EditGraph::Player player (graph, sampleRate, blockSize);
    player.setRendering (true);
    player.setRenderAhead (params.time, getNumRenderThreads());
    player.prepare();

    juce::AudioBuffer<float> mix (2, chunkSize), mono (1, chunkSize);
    bool ok = true;

    for (juce::int64 done = 0; done < numFrames && ok;)
    {
        if (shouldStop())
        {
            ok = false;
            break;
        }

        const int n = (int) juce::jmin ((juce::int64) chunkSize, numFrames - done);
        const EditTimeRange chunkTime (start + (double) done / sampleRate,
                                       start + (double) (done + n) / sampleRate);

        mix.setSize (2, n, false, false, true);
        player.process (chunkTime, mix);

        const juce::AudioBuffer<float>* output = &mix;

        if (params.mustRenderInMono)
        {
            mono.setSize (1, n, false, false, true);
            auto* dest = mono.getWritePointer (0);
            auto* left = mix.getReadPointer (0);
            auto* right = mix.getReadPointer (1);

            for (int i = 0; i < n; ++i)
                dest[i] = (left[i] + right[i]) * 0.5f;

            output = &mono;
        }

        for (int offset = 0; offset < n && ok; offset += blockSize)
            ok = writer.writeFromAudioSampleBuffer (*output, offset, juce::jmin (blockSize, n - offset));

        if (ok && params.onBlockWritten != nullptr)
            params.onBlockWritten (*output, n);

        done += n;
        setProgress ((float) ((double) done / (double) numFrames));
    }

    player.release();
    return ok;
}

} // namespace tracktion_engine
