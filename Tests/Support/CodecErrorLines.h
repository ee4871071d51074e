#pragma once

#include "MIDI/vzmsg/vzmsg.h"
#include <juce_core/juce_core.h>

namespace voxlane_test
{

/** Collects the message codec's debug lines while it lives, instead of letting
    them go to standard output. Lines may come from any thread. */
class CodecErrorLines
{
public:
    CodecErrorLines()   { vzmsg_set_error_sink (&CodecErrorLines::collect, this); }
    ~CodecErrorLines()  { vzmsg_set_error_sink (nullptr, nullptr); }

    juce::StringArray take()
    {
        const juce::ScopedLock sl (lock);
        auto result = lines;
        lines.clear();
        return result;
    }

private:
    static void collect (void* context, const char* line)
    {
        auto& self = *static_cast<CodecErrorLines*> (context);
        const juce::ScopedLock sl (self.lock);
        self.lines.add (line);
    }

    juce::CriticalSection lock;
    juce::StringArray lines;

    JUCE_DECLARE_NON_COPYABLE (CodecErrorLines)
};

} // namespace voxlane_test
