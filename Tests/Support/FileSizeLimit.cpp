/*
 * Caps how large files written by this process can grow by lowering its soft RLIMIT_FSIZE, either
 * for a scope or around one function in a forked child, whose exit code carries the result back to
 * the polling parent.
 */
#include "FileSizeLimit.h"

#include <chrono>
#include <csignal>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace voxlane_test
{

ScopedFileSizeLimit::ScopedFileSizeLimit (juce::int64 maxBytes)
{
    getrlimit (RLIMIT_FSIZE, &previous);
    // Comes before the limit drops, since the signal's default action would end the process.
    previousHandler = std::signal (SIGXFSZ, SIG_IGN);

    auto limited = previous;
    // The hard limit stays as it was, so the destructor may raise the soft one again without
    // privileges.
    limited.rlim_cur = (rlim_t) maxBytes;
    applied = setrlimit (RLIMIT_FSIZE, &limited) == 0;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);
}

int runWithFileSizeLimit (long maxBytes, const std::function<int()>& function, int timeoutMs)
{
    auto child = ::fork();

    if (child < 0)
        return -1;

    if (child == 0)
    {
        ScopedFileSizeLimit limit (maxBytes);

        if (! limit.isApplied())
            ::_exit (255);

        // _exit: the parent's static objects and open streams are the parent's to clean up.
        ::_exit (function() & 0xff);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    int status = 0;

    for (;;)
    {
        // WNOHANG gives 0 while the child still runs, which leads to the deadline check and
        // another sleep.
        auto done = ::waitpid (child, &status, WNOHANG);

        if (done == child)
            return WIFEXITED (status) ? WEXITSTATUS (status) : -1;

        if (done < 0 || std::chrono::steady_clock::now() > deadline)
        {
            ::kill (child, SIGKILL);
            ::waitpid (child, nullptr, 0);
            return -1;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

} // namespace voxlane_test
