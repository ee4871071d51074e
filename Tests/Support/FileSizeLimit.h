#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <memory>
#include <sys/resource.h>

namespace voxlane_test
{

/** Lets no file of this process grow past a size while it lives, as a disk that
    fills up would: writes beyond it fail (EFBIG, with SIGXFSZ ignored meanwhile)
    after the file opened fine. Files already larger are left alone. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (juce::int64 maxBytes);
    ~ScopedFileSizeLimit();

    /** False when the limit couldn't be set (the test can't go on). */
    bool isApplied() const noexcept     { return applied; }

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
    bool applied = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedFileSizeLimit)
};

/** A disk that fills up once the copy of one file starts: give copyHook() to the
    job's hook that runs before each copy; after the run, lift() the limit. */
class FullDiskFromCopy
{
public:
    FullDiskFromCopy (int copyIndex, juce::int64 maxBytes) : index (copyIndex), size (maxBytes) {}

    std::function<void (int)> copyHook()
    {
        return [this] (int i)
        {
            if (i == index)
                limit = std::make_unique<ScopedFileSizeLimit> (size);
        };
    }

    /** Lifts the limit; false when it never took hold (the test showed nothing). */
    bool lift()
    {
        const auto applied = limit != nullptr && limit->isApplied();
        limit.reset();
        return applied;
    }

private:
    int index;
    juce::int64 size;
    std::unique_ptr<ScopedFileSizeLimit> limit;
};

/** Runs a function in a forked child process under a ScopedFileSizeLimit, for
    code whose other threads must not meet the limit. The child's result is its
    exit code (0 to 254); 255 when the limit could not be set; -1 when the child
    crashed or did not finish within timeoutMs, in which case it is killed.
    The function must handle no messages (the child shares this process's
    message queue socket, whose wake-up bytes it would take) and start no
    thread (a forked copy of a threaded process may not). */
int runWithFileSizeLimit (long maxBytes, const std::function<int()>& function, int timeoutMs = 30000);

} // namespace voxlane_test
