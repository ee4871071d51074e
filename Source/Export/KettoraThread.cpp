#include "KettoraThread.h"
#include "ExportRenderSupport.h"
#include "MIDI/KettoraManager/KettoraManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

KettoraThread::KettoraThread (KettoraManager& m, std::function<void (const juce::String&)> warn)
    : ProgressableJob (juce::String()), manager (m), showWarning (std::move (warn))
{
}

KettoraThread::~KettoraThread() = default;

juce::ThreadPoolJob::JobStatus KettoraThread::runJob()
{
    if (manager.prepareForWriting())
    {
        complete (juce::Result::ok());
        return jobHasFinished;
    }

    // The preparation may have got part of the way (the card asked for, the
    // audio device closed); the mixer gets its card back either way.
    manager.releaseStorage();

    const auto text = TRANS ("Cannot write to the file.");

    if (showWarning != nullptr)
        showWarning (text);
    else
        juce::MessageManager::callAsync ([text]
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {}, text, TRANS ("OK"));
        });

    return jobHasFinished;
}

juce::URL KettoraThread::getDeviceTarget (const KettoraManager& m, const juce::String& defaultFileName)
{
    const auto root = m.getDeviceRoot();

    if (root.isEmpty())
        return {};

    return root.getChildURL ("PODCAST").getChildURL (makePlainFileName (defaultFileName, "Export.wav"));
}

} // namespace Brevane
