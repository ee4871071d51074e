#include "DefaultBrowser.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Brevane
{

bool openInDefaultBrowser (const juce::String& address)
{
    // JUCE's own launcher builds a shell command line from the address, where
    // "$(...)" or a quote in it would run. Here the opener gets it as its argument.
    juce::String program ("xdg-open");
    char* const argv[] = { const_cast<char*> (program.toRawUTF8()), const_cast<char*> (address.toRawUTF8()), nullptr };

    // The opener's exec failure comes back through this pipe; a successful exec closes it.
    int report[2];

    if (pipe2 (report, O_CLOEXEC) != 0)
        return false;

    // Started from a child that ends at once, so the opener is nobody's child
    // here and leaves no zombie behind. Only async-signal-safe calls after fork.
    auto child = fork();

    if (child == 0)
    {
        close (report[0]);
        setsid();

        auto opener = fork();

        if (opener == 0)
        {
            execvp (argv[0], argv);
            int error = errno;
            [[maybe_unused]] auto written = write (report[1], &error, sizeof (error));
            _exit (127);
        }

        _exit (opener < 0 ? 1 : 0);
    }

    close (report[1]);

    if (child < 0)
    {
        close (report[0]);
        return false;
    }

    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR) {}

    int error = 0;
    ssize_t got;
    while ((got = read (report[0], &error, sizeof (error))) < 0 && errno == EINTR) {}
    close (report[0]);

    return WIFEXITED (status) && WEXITSTATUS (status) == 0 && got == 0;
}

} // namespace Brevane
