#pragma once

#include "App/Dialogs/BrevaneDialogWindow.h"

namespace Brevane
{

/** The sound pads' one setting: whether a sound is normalised when it is copied
    in for a pad. Callers read the setting afresh each time, so nobody is told. */
class PadSettingComponent  : public juce::Component
{
public:
    PadSettingComponent();
    void resized() override;

    juce::ToggleButton normaliseToggle;

private:
    JUCE_DECLARE_NON_COPYABLE (PadSettingComponent)
};

/** "Sound Pad Settings": modal, always on top, not resizable, deleted when closed. */
class PadSettingDialog  : public BrevaneDialogWindow
{
public:
    PadSettingDialog();

    /** Shows a new dialog centred on the active window; valid until dismissed. */
    static PadSettingDialog* show();

private:
    JUCE_DECLARE_NON_COPYABLE (PadSettingDialog)
};

} // namespace Brevane
