/*
 * Takes lock files from this process, a forked child and a started program, and checks whether
 * each attempt reports held, heldElsewhere or unavailable. A lock lasts as long as its
 * InstanceLock object or the process that has it; the file left on disk means nothing by itself.
 * The last two tests cover the choice among several candidate files and how that list of
 * candidates is built. Locks are taken only inside temporary folders.
 */
#include <gtest/gtest.h>

#include "Platform/InstanceLock.h"
#include "Support/TemporaryFolder.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Brevane;
using State = InstanceLock::State;

namespace
{
    juce::StringArray pathsOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray paths;

        for (auto& f : files)
            paths.add (f.getFullPathName());

        return paths;
    }
}

TEST (InstanceLock, OneHolderPerFileAndFilesInOtherFoldersAreApart)
{
    voxlane_test::TemporaryFolder one, two;
    auto file = one.getChildFile ("Instance.lock");

    // Kept by pointer so that it can be let go in mid-test. The refused object, second, is still
    // alive when afterRelease succeeds, so a refused attempt must not keep anything that blocks
    // the next one.
    auto first = std::make_unique<InstanceLock> (file);
    EXPECT_EQ (first->getState(), State::held);
    EXPECT_TRUE (file.existsAsFile());

    InstanceLock second (file);
    EXPECT_EQ (second.getState(), State::heldElsewhere);

    InstanceLock elsewhere (two.getChildFile ("Instance.lock"));
    EXPECT_EQ (elsewhere.getState(), State::held);

    first.reset();
    InstanceLock afterRelease (file);
    EXPECT_EQ (afterRelease.getState(), State::held);

    // The parent folder is not created for the lock. The answer is unavailable, which callers can
    // tell from a lock that another copy holds.
    InstanceLock noFolder (one.getChildFile ("missing/Instance.lock"));
    EXPECT_EQ (noFolder.getState(), State::unavailable);
}

TEST (InstanceLock, AnotherProcessHoldsItOnlyWhileItLives)
{
    voxlane_test::TemporaryFolder folder;
    auto file = folder.getChildFile ("Instance.lock");

    int fromChild[2];
    ASSERT_EQ (::pipe (fromChild), 0);

    auto child = ::fork();
    ASSERT_GE (child, 0);

    // The child must not return into the test runner, so it stays here until it is killed. pause()
    // comes back after a handled signal, hence the loop.
    if (child == 0)
    {
        InstanceLock lock (file);
        char held = lock.getState() == State::held ? 'y' : 'n';
        (void) ::write (fromChild[1], &held, 1);

        for (;;)
            ::pause();
    }

    ::close (fromChild[1]);
    char held = 0;
    // Blocks until the child has made its attempt. As the parent closed its own write end first, a
    // child that died early gives 0 bytes here instead of an endless wait.
    ASSERT_EQ (::read (fromChild[0], &held, 1), 1);
    ::close (fromChild[0]);
    EXPECT_EQ (held, 'y');

    EXPECT_EQ (InstanceLock (file).getState(), State::heldElsewhere);

    // Killed: nothing cleans up, the file stays, and yet the lock is free.
    ::kill (child, SIGKILL);
    ::waitpid (child, nullptr, 0);
    EXPECT_TRUE (file.existsAsFile());
    // kill() only sends the signal; without the waitpid() before this, the child could still be
    // holding the lock.
    EXPECT_EQ (InstanceLock (file).getState(), State::held);
}

TEST (InstanceLock, ProgramsStartedByTheHolderDoNotKeepIt)
{
    voxlane_test::TemporaryFolder folder;
    auto file = folder.getChildFile ("Instance.lock");

    auto lock = std::make_unique<InstanceLock> (file);
    ASSERT_EQ (lock->getState(), State::held);

    // Its first output means it has started its program, so the descriptors it
    // had from the fork are settled.
    juce::ChildProcess sleeper;
    // exec replaces the shell with sleep, so the process that kill() ends is the one that outlives
    // the lock's release.
    ASSERT_TRUE (sleeper.start (juce::StringArray { "sh", "-c", "echo started; exec sleep 30" }));
    char started[8] = {};
    ASSERT_GT (sleeper.readProcessOutput (started, 7), 0);
    lock.reset();

    EXPECT_EQ (InstanceLock (file).getState(), State::held);
    sleeper.kill();
}

TEST (InstanceLock, TheFirstFileWhereALockCanBeHadDecides)
{
    voxlane_test::TemporaryFolder folder;
    auto missing = folder.getChildFile ("missing/a.lock");
    auto first = folder.getChildFile ("first.lock");
    auto second = folder.getChildFile ("second.lock");

    // The first candidate is unavailable because its folder is missing, so the search moves on to
    // the next one.
    auto lock = InstanceLock::acquireFirstAvailable ({ missing, first, second });
    ASSERT_NE (lock, nullptr);
    EXPECT_EQ (lock->getFile(), first);
    EXPECT_EQ (lock->getState(), State::held);

    // Held by another copy: that is the answer, the next file is not tried.
    auto again = InstanceLock::acquireFirstAvailable ({ missing, first, second });
    EXPECT_EQ (again->getFile(), first);
    EXPECT_EQ (again->getState(), State::heldElsewhere);

    EXPECT_EQ (InstanceLock::acquireFirstAvailable ({}), nullptr);
}

TEST (InstanceLock, UserLockFilesPreferAnExistingRuntimeFolder)
{
    voxlane_test::TemporaryFolder runtime;
    auto aFile = runtime.getChildFile ("plain file");
    aFile.replaceWithText ("x");
    const juce::File settings ("/home/someone/.config/DULM/ORVANT Voxlane");
    const juce::String inSettings ("/home/someone/.config/DULM/ORVANT Voxlane/Instance.lock");

    // The runtime folder counts only as an absolute path to an existing folder. Empty, relative,
    // missing and plain-file values all leave the settings folder as the single candidate.
    struct Case { juce::String runtimeFolder; juce::StringArray expected; };
    const Case cases[] = {
        { runtime.getFolder().getFullPathName(), { runtime.getFolder().getFullPathName() + "/ORVANT Voxlane.lock", inSettings } },
        { {},                                    { inSettings } },
        { "run/user/1000",                       { inSettings } },
        { "/no/such/runtime/folder",             { inSettings } },
        { aFile.getFullPathName(),               { inSettings } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.runtimeFolder);
        EXPECT_EQ (pathsOf (InstanceLock::getUserLockFiles (c.runtimeFolder, settings, "ORVANT Voxlane")), c.expected);
    }
}
