#include "FileSizeLimit.h"
#include <csignal>

namespace voxlane_test
{

ScopedFileSizeLimit::ScopedFileSizeLimit (juce::int64 maxBytes)
{
    getrlimit (RLIMIT_FSIZE, &previous);
    previousHandler = std::signal (SIGXFSZ, SIG_IGN);

    auto limited = previous;
    limited.rlim_cur = (rlim_t) maxBytes;
    applied = setrlimit (RLIMIT_FSIZE, &limited) == 0;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);
}

} // namespace voxlane_test
