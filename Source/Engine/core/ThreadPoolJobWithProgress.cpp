/*
 * A dying job reads its manager pointer once, so the test and the removeJob call use the same
 * value.
 */
#include "ThreadPoolJobWithProgress.h"
#include "BackgroundJobManager.h"

namespace tracktion_engine
{

ThreadPoolJobWithProgress::ThreadPoolJobWithProgress (const juce::String& name)
    : juce::ThreadPoolJob (name)
{
}

ThreadPoolJobWithProgress::~ThreadPoolJobWithProgress()
{
    if (BackgroundJobManager* m = manager)
        m->removeJob (this);
}

} // namespace tracktion_engine
