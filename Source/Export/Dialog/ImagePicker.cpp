/*
 * Keeps one decoded picture and draws it, or a placeholder while there is none. A click and a drop
 * both end in setPicture, which checks, opens and decodes the file before it touches the current
 * picture, so a failure at any step leaves the old one showing. The click path is asynchronous:
 * the chooser answers later through a callback that holds a weak reference.
 */
#include "ImagePicker.h"
#include "TabbedExportDialogComponent.h"

namespace Brevane
{

namespace
{
    const juce::Colour frameColour (0xffababab);
}

ImagePicker::ImagePicker() = default;
ImagePicker::~ImagePicker() = default;

bool ImagePicker::hasPictureExtension (const juce::String& path)
{
    // The folder part is cut off first so that a dot in a folder name does not count: "/a.b/photo"
    // has no extension, "/a.b/photo.final.jpg" gives ".jpg" and passes, "photo.JPG" does not.
    auto name = path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);

    if (! name.containsChar ('.'))
        return false;

    auto extension = name.fromLastOccurrenceOf (".", true, false);
    return extension == ".jpg" || extension == ".png";
}

void ImagePicker::setPicture (const juce::URL& url, juce::NotificationType notification)
{
    if (url.isEmpty())
    {
        // Nothing was shown, so there is neither a repaint nor a callback.
        if (! picture.isValid())
            return;

        picture = {};
        repaint();

        if (notification == juce::sendNotificationSync && onPictureChanged != nullptr)
            onPictureChanged (url);

        return;
    }

    // Pictures come from the user's disk only: a remote address would block
    // the message thread on the network.
    if (! url.isLocalFile())
        return;

    auto file = url.getLocalFile();

    if (! file.existsAsFile())
        return;

    auto stream = file.createInputStream();

    if (stream == nullptr)
        return;

    // The stream's first bytes decide the format, so a JPEG named ".png" still loads.
    auto* format = juce::ImageFileFormat::findImageFormatForStream (*stream);

    if (format == nullptr)
        return;

    auto decoded = format->decodeImage (*stream);

    if (! decoded.isValid())
        return;

    picture = decoded;

    if (notification == juce::sendNotificationSync && onPictureChanged != nullptr)
        onPictureChanged (url);

    repaint();
}

void ImagePicker::mouseDown (const juce::MouseEvent& e)
{
    auto& mods = e.mods;

    if (! mods.isLeftButtonDown() || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return;

    if (chooseFile == nullptr)
        return;

    ExportFileChoice choice;
    choice.title = TRANS ("Select Image File");
    choice.initialFileOrFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    choice.patterns = "*.jpg;*.png";
    choice.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The chooser is laid into its parent, and this box is far too small to
    // hold it: it opens over the whole dialog, as the dialog's own choosers do
    // (or in a window of its own where the picker is in no dialog).
    choice.parent = findParentComponentOfClass<TabbedExportDialogComponent>();

    chooseFile (choice, [safeThis = juce::WeakReference<ImagePicker> (this)] (const juce::URL& chosen)
    {
        // A cancelled chooser gives an empty address, which setPicture would take as a request to
        // drop the picture.
        if (safeThis != nullptr && ! chosen.isEmpty())
            safeThis->setPicture (chosen, juce::sendNotificationSync);
    });
}

void ImagePicker::paint (juce::Graphics& g)
{
    auto width = (float) getWidth();

    g.setColour (frameColour);
    g.drawRect (getLocalBounds(), 1);

    if (picture.isValid())
    {
        g.drawImageWithin (picture, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred, false);
        return;
    }

    // The placeholder is drawn for a width of 121 and scaled by width alone: at 242 wide, s is 2
    // and the plus sign's horizontal line runs from 105 to 139.6.
    auto s = width / 121.0f;
    g.drawLine (61.15f * s, 20.5f * s, 61.16f * s, 37.8f * s, 1.0f);
    g.drawLine (52.5f * s, 29.15f * s, 69.8f * s, 29.15f * s, 1.0f);

    g.setFont (juce::Font (19.0f * s));
    g.drawText (TRANS ("Picture"), juce::Rectangle<float> (36.0f * s, 38.0f * s, 50.0f * s, 19.0f * s).getSmallestIntegerContainer(),
                juce::Justification::centred, true);
}

bool ImagePicker::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only the name is checked while dragging; the content is checked by setPicture after the
    // drop.
    return files.size() == 1 && hasPictureExtension (files[0]);
}

void ImagePicker::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.size() == 1)
        setPicture (juce::URL (juce::File (files[0])), juce::sendNotificationSync);
}

} // namespace Brevane
