#include "FuzzSupport.h"
#include "Support/TestEngine.h"
#include "Support/TemporaryFolder.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <cstdio>
#include <cstdlib>

namespace juce
{
    // JUCE's own one-message step of the dispatch loop (juce_linux_Messaging.cpp);
    // MessageManager::runDispatchLoopUntil sleeps a millisecond whenever the queue
    // is empty, which would cost more than most inputs take.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace voxlane_fuzz
{

namespace
{
    /** Everything a target lives in, built once and torn down at exit in the
        order the tests use: the engine (and with it the settings singleton)
        before JUCE's GUI services. */
    struct Process
    {
        struct FuzzingThreadIsMessageThread
        {
            FuzzingThreadIsMessageThread()  { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }
        };

        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        FuzzingThreadIsMessageThread messageThread;
        voxlane_test::TemporaryFolder scratch;
        voxlane_test::TestEngine engine;
    };

    std::unique_ptr<Process> process;
}

tracktion_engine::Engine& getEngine()          { return process->engine.get(); }
juce::File getSettingsFolder()                  { return process->engine.getSettingsFolder(); }
juce::File getScratchFolder()                   { return process->scratch.getFolder(); }

void writeInput (const juce::File& file, const uint8_t* data, size_t size)
{
    // Plain stdio: juce::FileOutputStream syncs to the disk on every flush, which
    // would cost more than most inputs take to load.
    auto* f = std::fopen (file.getFullPathName().toRawUTF8(), "wb");

    if (f == nullptr || std::fwrite (data, 1, size, f) != size || std::fclose (f) != 0)
        std::abort();   // the harness's own folder: nothing can be fuzzed without it
}

void dispatchPendingMessages()
{
    // A bound, in case something keeps posting itself.
    for (int i = 0; i < 1000; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
}

void writeSeed (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& data)
{
    folder.createDirectory();

    if (! folder.getChildFile (name).replaceWithData (data.getData(), data.getSize()))
        std::abort();
}

void writeSeed (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    writeSeed (folder, name, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

} // namespace voxlane_fuzz

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    using namespace voxlane_fuzz;

    process = std::make_unique<Process>();

    // Registered after the statics JUCE and the engine made while starting, so it
    // runs before their destructors do.
    std::atexit ([] { process.reset(); });

    if (auto* seedFolder = std::getenv ("VOXLANE_FUZZ_WRITE_SEEDS"))
    {
        writeSeeds (juce::File::getCurrentWorkingDirectory().getChildFile (seedFolder));
        dispatchPendingMessages();
        std::exit (0);
    }

    return 0;
}
