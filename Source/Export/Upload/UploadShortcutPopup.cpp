#include "UploadShortcutPopup.h"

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

        // The field would keep Escape to itself; it closes the box as it does elsewhere.
        field->onEscapeKey = [this]
        {
            if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
        };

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

void showUploadShortcutPopup (juce::Component& opener)
{
    // Inside the opener's window rather than a window of its own: the framework
    // closes a pop-up window of its own at any configure event the window
    // manager sends to a window it blocks (a focus change, a move), so it
    // often went as soon as it had opened. A window takes no children beside
    // its content, so the box goes into the content.
    juce::Component* holder = opener.getTopLevelComponent();

    if (auto* window = opener.findParentComponentOfClass<juce::ResizableWindow>())
        if (auto* content = window->getContentComponent())
            holder = content;

    if (holder == nullptr)
        return;

    auto popup = std::make_unique<UploadShortcutPopup>();
    auto popupHeight = popup->getHeight();

    // A band as high as the popup across the middle of the window, which itself
    // opens centred on the main window.
    auto area = holder->getLocalBounds();
    auto margin = juce::jmax (0, (area.getHeight() - popupHeight) / 2);
    area.removeFromTop (juce::jmin (margin, area.getHeight()));
    area.removeFromBottom (juce::jmin (margin, area.getHeight()));

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (popup), area, holder);
    box.setArrowSize (0.0f);
    box.updatePosition (area, area);
}

} // namespace Brevane
