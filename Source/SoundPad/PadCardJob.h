#pragma once

#include "Project/ProgressableJob.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace tracktion_engine { class Engine; }

namespace Brevane
{

/** How the pad screens run a job on the mixer's card: on the engine's pool
    behind a modal progress dialog without "Cancel" (when there is a display),
    one at a time. When the job has completed and the mixer has had settleMs
    to take the card back (waited for on a timer, the screen stays live), the
    job is removed and released, the dialog closes, onDone runs and a failure's
    text is shown as a warning.

    runningJob holds the job until then; false when another job still runs or
    the job is null. Message thread only. */
bool startPadCardJob (tracktion_engine::Engine&, RunningJobSlot& runningJob,
                      std::shared_ptr<ProgressableJob> job, const juce::String& dialogTitle, int settleMs,
                      std::function<void (const juce::Result&)> onDone);

/** The application's engine; while the application is only partly built (tests
    of the screens), the one its project manager works with. */
tracktion_engine::Engine& getApplicationEngine();

} // namespace Brevane
