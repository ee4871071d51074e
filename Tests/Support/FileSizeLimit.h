#pragma once

#include <functional>

namespace voxlane_test
{

/** Runs a function in a forked child process whose files cannot grow past
    maxBytes: a write that crosses the limit comes up short and the next one
    fails (EFBIG), as when the disk fills up in the middle of a file. The
    child's result is its exit code (0 to 255); -1 when the child crashed or
    did not finish within timeoutMs, in which case it is killed. */
int runWithFileSizeLimit (long maxBytes, const std::function<int()>& function, int timeoutMs = 30000);

} // namespace voxlane_test
