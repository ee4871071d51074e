#pragma once

#include <juce_core/juce_core.h>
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

} // namespace voxlane_test
