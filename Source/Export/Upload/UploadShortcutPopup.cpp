#include "UploadShortcutPopup.h"
#include "App/ApplicationHelpers.h"
#include "App/MainWindow.h"

namespace Brevane
{

UploadShortcutPopup::UploadShortcutPopup()
{
    auto stored = loadUploadShortcutUrls();

    for (int row = 0; row < numRows; ++row)
    {
        auto& field = fields[(size_t) row];
        field = std::make_unique<juce::TextEditor>();
        field->setFont (juce::Font (17.0f));
        field->setJustification (juce::Justification::centredLeft);
        field->setIndents (8, 0);

        if (row < stored.size())
            field->setText (stored[row]);

        addAndMakeVisible (*field);

        auto& button = buttons[(size_t) row];
        button = std::make_unique<juce::TextButton> (TRANS ("Access"));
        button->setName ({});
        button->onClick = [this, row] { accessRow (row); };
        addAndMakeVisible (*button);
    }

    setSize (397, 191);
}

UploadShortcutPopup::~UploadShortcutPopup() = default;

void UploadShortcutPopup::accessRow (int row)
{
    if (! juce::isPositiveAndBelow (row, numRows))
        return;

    auto text = fields[(size_t) row]->getText();

    if (text.isEmpty() || ! isOpenableUploadAddress (text))
        return;

    if (openInBrowser != nullptr)
        openInBrowser (text.trim());

    juce::StringArray rows;

    for (auto& field : fields)
        rows.add (field->getText());

    saveUploadShortcutUrls (rows);
}

void UploadShortcutPopup::resized()
{
    for (int row = 0; row < numRows; ++row)
    {
        fields[(size_t) row]->setBounds (24, 45 + 43 * row, 262, 35);
        buttons[(size_t) row]->setBounds (295, 45 + 43 * row, 77, 35);
    }
}

void showUploadShortcutPopup()
{
    auto popup = std::make_unique<UploadShortcutPopup>();
    auto popupHeight = popup->getHeight();

    juce::Rectangle<int> area;

    if (auto* window = getMainWindow())
        area = window->getScreenBounds();
    else if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = display->userArea;

    auto margin = juce::jmax (0, (area.getHeight() - popupHeight) / 2);
    area.removeFromTop (juce::jmin (margin, area.getHeight()));
    area.removeFromBottom (juce::jmin (margin, area.getHeight()));

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (popup), area, nullptr);
    box.setArrowSize (0.0f);
    box.updatePosition (area, area);
}

} // namespace Brevane
