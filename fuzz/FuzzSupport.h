#pragma once

// What every fuzz target shares: one engine per process on a temporary settings
// folder with only the null audio device, the fuzzing thread as the message
// thread, a scratch folder, and the seed writer.
//
// Each target defines LLVMFuzzerTestOneInput and writeSeeds(); the support
// library defines LLVMFuzzerInitialize. Run a target with
// VOXLANE_FUZZ_WRITE_SEEDS=<folder> and it writes its seeds there and exits.

#include <cstddef>
#include <cstdint>
#include "Engine/tracktion_engine.h"

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace voxlane_fuzz
{

/** The process's engine, built by LLVMFuzzerInitialize. */
tracktion_engine::Engine& getEngine();

/** The folder holding the engine's "Settings.xml". */
juce::File getSettingsFolder();

/** A folder of this process's own for the targets' input files and fixtures;
    deleted when the process ends normally. */
juce::File getScratchFolder();

/** Replaces a file's contents with the fuzzer's bytes. */
void writeInput (const juce::File&, const uint8_t* data, size_t size);

/** Delivers the messages the input left in the queue (async updates, timer
    callbacks), so that nothing piles up from one input to the next and what
    they do is fuzzed too. The queue is never waited on. */
void dispatchPendingMessages();

/** Defined by each target: writes a few small valid inputs into the folder. */
void writeSeeds (const juce::File& folder);

/** Writes one seed file. */
void writeSeed (const juce::File& folder, const juce::String& name, const juce::MemoryBlock&);
void writeSeed (const juce::File& folder, const juce::String& name, const juce::String& text);

} // namespace voxlane_fuzz
