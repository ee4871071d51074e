/*
 * Turns an export file question into a native JUCE file chooser and hands the answer to the
 * caller's callback.
 */
#include "ExportFileChoice.h"
#include "App/ApplicationHelpers.h"

namespace Brevane
{

ExportFileChooser getNativeExportFileChooser()
{
    return [] (const ExportFileChoice& choice, std::function<void (const juce::URL&)> onChosen)
    {
        auto chooser = std::make_shared<juce::FileChooser> (choice.title, choice.initialFileOrFolder, choice.patterns,
                                                            true, true, choice.parent);
        runFileChooser (chooser, choice.flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& fc)
        {
            // Calling an empty std::function would throw, so a missing callback drops the answer.
            if (onChosen != nullptr)
                onChosen (fc.getURLResult());
        });
    };
}

} // namespace Brevane
