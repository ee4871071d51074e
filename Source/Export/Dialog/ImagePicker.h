#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "ExportFileChoice.h"

namespace Brevane
{

/** The still picture of an MP4 export: shows the chosen picture (or a plus sign
    and "Picture"), asks for a ".jpg" or ".png" file on a plain click and takes
    one such file dropped on it. */
class ImagePicker  : public juce::Component,
                     public juce::FileDragAndDropTarget
{
public:
    ImagePicker();
    ~ImagePicker() override;

    /** Told of a newly loaded picture (or of a dropped one), only when
        setPicture is asked for a synchronous notification. */
    std::function<void (const juce::URL&)> onPictureChanged;

    /** The chooser; replaced by tests. */
    ExportFileChooser chooseFile = getNativeExportFileChooser();

    /** Loads the picture of a local file, recognised by its content (PNG,
        JPEG or GIF). A file that cannot be read or decoded changes nothing; an
        empty address drops the picture. */
    void setPicture (const juce::URL&, juce::NotificationType);

    const juce::Image& getPicture() const noexcept      { return picture; }

    /** True for a ".jpg" or ".png" name, in lower case as written. */
    static bool hasPictureExtension (const juce::String& path);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    juce::Image picture;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ImagePicker)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImagePicker)
};

} // namespace Brevane
