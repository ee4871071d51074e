/*
 * Builds the program's dialogs and paints their frame, title bar and title buttons. ShadowMargin
 * turns the compositor's state into a margin of 8 or 0 and tells its window when that changes. A
 * BrevaneDialogWindow reports the margin as its border and holds a ClippingComponent, which holds
 * the content; a new content size passes outwards through the clipper to the window. The
 * BrevaneLookAndFeel methods then paint to the same margin and corner size, so the body, title
 * band and clipped content have to agree on those numbers.
 */
#include "BrevaneDialogWindow.h"
#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "App/MainWindow.h"

namespace Brevane
{

//==============================================================================
ShadowMargin::ShadowMargin (std::function<void (int)> onChangeToUse)
    : onChange (std::move (onChangeToUse)),
      state (CompositorState::getForDisplay()),
      margin (marginFor (*state))
{
    // No call back yet: the window is still being built around the margin.
    state->addListener (this);
}

ShadowMargin::~ShadowMargin()
{
    state->removeListener (this);
}

// The new state must not be null, as it is used at once. The listener leaves the old state before
// the reference to it is dropped, and the last call takes the same path as a real change, so
// onChange runs only if the margin differs.
void ShadowMargin::setCompositorState (std::shared_ptr<CompositorState> newState)
{
    jassert (newState != nullptr);

    state->removeListener (this);
    state = std::move (newState);
    state->addListener (this);
    compositorChanged (*state);
}

int ShadowMargin::marginFor (const CompositorState& s)
{
    return s.isCompositing() ? width : 0;
}

void ShadowMargin::compositorChanged (CompositorState& s)
{
    // The new margin is stored before onChange runs, so the owner can compare the two: when
    // compositing ends it receives 8 while get() already returns 0.
    auto oldMargin = std::exchange (margin, marginFor (s));

    if (margin != oldMargin && onChange != nullptr)
        onChange (oldMargin);
}

//==============================================================================
/* The framework restores a component's clip region before it paints the
   children, so a clip set in paint() never reaches the content. The rendered
   content is masked to the outline instead. */
struct ClippingComponent::OutlineMask  : public juce::ImageEffectFilter
{
    explicit OutlineMask (ClippingComponent& c) : owner (c) {}

    void applyEffect (juce::Image& source, juce::Graphics& g, float scaleFactor, float alpha) override
    {
        // The source image is in physical pixels and the outline in component units, hence the
        // scaling: at a factor of 2 the 8-pixel corner becomes 16 pixels of the image.
        g.reduceClipRegion (owner.getClipOutline(), juce::AffineTransform::scale (scaleFactor));
        // A component with an effect leaves its transparency to the effect, so without this line a
        // fading dialog would draw its content at full strength.
        g.setOpacity (alpha);
        g.drawImageAt (source, 0, 0);
    }

    // A plain reference is enough, because this component owns the mask and outlives it.
    ClippingComponent& owner;
};

ClippingComponent::ClippingComponent (bool noTitleBarToUse)
    : noTitleBar (noTitleBarToUse),
      mask (std::make_unique<OutlineMask> (*this))
{
    setPaintingIsUnclipped (true);
    // The framework keeps a bare pointer to the effect and does not own it.
    setComponentEffect (mask.get());
    setSize (100, 100);
}

ClippingComponent::~ClippingComponent()
{
    // The effect pointer must be cleared before the mask is destroyed with the other members, or
    // the base class would be left holding a dangling one.
    setComponentEffect (nullptr);
    content.reset();
}

void ClippingComponent::setContent (std::unique_ptr<juce::Component> newContent)
{
    // A null pointer leaves the current content in place.
    if (newContent == nullptr)
        return;

    // The assignment deletes the old content, which takes itself out of the child list. The new
    // one is therefore the first child when childrenChanged() looks for it.
    content = std::move (newContent);
    addAndMakeVisible (*content);
    setSize (content->getWidth(), content->getHeight());
}

void ClippingComponent::setRoundedCorners (bool shouldBeRounded)
{
    if (rounded == shouldBeRounded)
        return;

    rounded = shouldBeRounded;

    // Square content needs no mask, and rendering through one costs an image per paint.
    setComponentEffect (rounded ? mask.get() : nullptr);
    repaint();
}

// Used by both paint() and the mask. It follows the current size, so it has to be built anew after
// a resize.
juce::Path ClippingComponent::getClipOutline() const
{
    juce::Path outline;

    if (! rounded)
    {
        outline.addRectangle (getLocalBounds().toFloat());
        return outline;
    }

    outline.addRoundedRectangle (getLocalBounds().toFloat(), cornerSize);

    // Under a title bar the top corners are square: the title band above is the rounded part.
    if (! noTitleBar)
        outline.addRectangle (0.0f, 0.0f, (float) getWidth(), juce::jmin ((float) getHeight(), cornerSize));

    // The strip added at the top overlaps the rounded rectangle. Non-zero winding counts the
    // overlap as filled; the even-odd rule would turn it into a hole.
    outline.setUsingNonZeroWinding (true);
    return outline;
}

void ClippingComponent::paint (juce::Graphics& g)
{
    g.reduceClipRegion (getClipOutline());
}

// Content and clipper mirror each other's size: this direction also brings the content to the
// clipper's corner, and childBoundsChanged() carries the content's own resizing outwards. An
// unchanged size ends the exchange.
void ClippingComponent::resized()
{
    if (content != nullptr)
        content->setBounds (getLocalBounds());
}

void ClippingComponent::childBoundsChanged (juce::Component* child)
{
    if (child != nullptr && child == content.get())
        setSize (child->getWidth(), child->getHeight());
}

// Looks at the first child and not at content, so a child added without setContent() sets the size
// as well. An empty clipper keeps the size it had.
void ClippingComponent::childrenChanged()
{
    // Keeps its own position: the window places it inside the borders.
    if (auto* first = getChildComponent (0))
        setSize (first->getWidth(), first->getHeight());
}

//==============================================================================
BrevaneDialogWindow::BrevaneDialogWindow (const juce::String& title, bool noTitleBar, bool alwaysOnTop)
    : juce::DialogWindow (title, juce::Colours::transparentBlack, true, false)
{
    // The base constructor was told to stay off the desktop, so everything from here to
    // addToDesktop() is settled before a native window exists.
    setUsingNativeTitleBar (false);
    setResizable (false, false);
    setTitleBarHeight (noTitleBar ? 0 : titleBarHeight);
    setDropShadowEnabled (false);

    clipper = std::make_unique<ClippingComponent> (noTitleBar);
    clipper->setRoundedCorners (getShadowMargin() > 0);
    // Non-owned, because the unique_ptr keeps ownership. The second argument makes the window
    // follow the clipper: content of 400 by 300 under a title bar, with a margin of 8, gives a
    // window of 416 by 366.
    setContentNonOwned (clipper.get(), true);

    // The framework makes a window with a see-through background opaque where
    // nothing composites; this one always paints its own pixels, and keeping
    // it semi-transparent lets a compositor arrive without a new native window.
    setOpaque (false);

    // Set before the window reaches the desktop: on X11 a change of this flag
    // later replaces the native window.
    setAlwaysOnTop (alwaysOnTop);
    addToDesktop();
}

BrevaneDialogWindow::~BrevaneDialogWindow()
{
    // The window only borrows the clipper, so it lets go first; the reset then deletes the clipper
    // and the content inside it.
    clearContentComponent();
    clipper.reset();
}

void BrevaneDialogWindow::setContent (std::unique_ptr<juce::Component> content)
{
    clipper->setContent (std::move (content));
}

void BrevaneDialogWindow::closeButtonPressed()
{
    setVisible (false);
}

bool BrevaneDialogWindow::escapeKeyPressed()
{
    // Goes through the virtual method, so an override in a subclass decides about Escape too.
    // Returning true marks the key as handled.
    closeButtonPressed();
    return true;
}

// The framework places the title bar and content inside this border, which is what keeps them out
// of the see-through margin. At 0 they fill the window.
juce::BorderSize<int> BrevaneDialogWindow::getBorderThickness()
{
    return juce::BorderSize<int> (getShadowMargin());
}

void BrevaneDialogWindow::resized()
{
    // The base must run first, since it puts the corner handle at the window's outer edge and the
    // loop below then moves it. With a margin of 8 in a window of 400 by 300 the handle goes to
    // 374, 274. Without such a child the loop does nothing.
    juce::DialogWindow::resized();

    // The corner handle sits inside the transparent margin's inner edge.
    auto inset = getShadowMargin() + 18;

    for (auto* child : getChildren())
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
            corner->setBounds (getWidth() - inset, getHeight() - inset, 18, 18);
}

void BrevaneDialogWindow::shadowMarginChanged (int oldMargin)
{
    // The corners change along with the margin, because the square body has no transparent edge to
    // round into.
    clipper->setRoundedCorners (getShadowMargin() > 0);

    // The title bar and the content stay where they are on the screen.
    setBounds (getBounds().expanded (getShadowMargin() - oldMargin));
    repaint();
}

//==============================================================================
static juce::Point<int> getDialogCentre()
{
    // A dialog opened from another dialog is thereby centred on that one and not on the main
    // window.
    if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow())
        return active->getBounds().getCentre();

    if (auto* main = getMainWindow())
        return main->getBounds().getCentre();

    // Only before the main window exists: the middle of the main display.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea.getCentre();

    return {};
}

BrevaneDialogWindow* showModalDialog (const juce::String& title, std::unique_ptr<juce::Component> content)
{
    // Read before the new window exists, since that window could become the active one and would
    // then be centred on itself.
    auto centre = getDialogCentre();

    auto* window = new BrevaneDialogWindow (title, false);
    // The content comes before the centring because it changes the window's size, which would
    // shift the middle afterwards.
    window->setContent (std::move (content));
    window->setCentrePosition (centre);
    // Takes the keyboard focus, has no callback, and deletes the window when it is dismissed,
    // which is why a plain new is enough here. It also makes the window visible.
    window->enterModalState (true, nullptr, true);
    return window;
}

//==============================================================================
// The window frame of BrevaneLookAndFeel.

namespace
{
    // These two must match ClippingComponent::cornerSize and ShadowMargin::width. If one changed
    // alone, the content would stick out past the painted corners or leave a gap inside them.
    constexpr float frameCornerSize = 8.0f;
    constexpr int frameMargin = 8;

    const juce::Colour shadowColour = juce::Colours::black.withAlpha ((juce::uint8) 76);

    bool isOnSemiTransparentPeer (juce::Component& window)
    {
        auto* peer = window.getPeer();

        if (peer == nullptr)
            if (auto* top = window.getTopLevelComponent())
                peer = top->getPeer();

        // Not yet on the desktop (being rendered into an image): a window with a
        // see-through background will be semi-transparent once it is.
        if (peer == nullptr)
            return ! window.isOpaque();

        // Once a native window exists its style flag decides and not isOpaque(), for the flag
        // tells whether the margin can be see-through.
        return (peer->getStyleFlags() & juce::ComponentPeer::windowIsSemiTransparent) != 0;
    }

    /** A dialog without its shadow margin: a plain opaque rectangle. */
    bool isSquareDialog (juce::Component& window)
    {
        // Other kinds of window give false here and are judged by their native window instead.
        auto* dialog = dynamic_cast<BrevaneDialogWindow*> (&window);
        return dialog != nullptr && dialog->getShadowMargin() == 0;
    }
}

// Draws nothing, so the border area keeps what fillResizableWindowBackground painted there.
void BrevaneLookAndFeel::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&)
{
}

void BrevaneLookAndFeel::fillResizableWindowBackground (juce::Graphics& g, int w, int h,
                                                        const juce::BorderSize<int>& border,
                                                        juce::ResizableWindow& window)
{
    juce::Graphics::ScopedSaveState state (g);

    // A dialog's native window is semi-transparent even where nothing would
    // show its margin, so it goes by its margin.
    if (isSquareDialog (window))
    {
        g.fillAll (getPaletteColour (0));
        return;
    }

    if (! isOnSemiTransparentPeer (window))
    {
        g.fillAll (window.findColour (juce::ResizableWindow::backgroundColourId));
        return;
    }

    // For a window of 416 by 366 the panel covers 8 to 408 across and 8 to 358 down. The shadow
    // shape reaches 4 pixels further and its blur another 4, which ends at the window's edge.
    juce::Rectangle<int> panel (juce::Point<int> (frameMargin, frameMargin),
                                juce::Point<int> (w - frameMargin, h - frameMargin));

    juce::Path shadowShape;
    shadowShape.addRoundedRectangle (panel.expanded (4).toFloat(), frameCornerSize);
    juce::DropShadow (shadowColour, 4, {}).drawForPath (g, shadowShape);

    g.setColour (getPaletteColour (0));
    g.fillRoundedRectangle (panel.toFloat(), frameCornerSize);

    if (auto* documentWindow = dynamic_cast<juce::DocumentWindow*> (&window))
    {
        // Paints the band behind the title bar. With a 50-pixel bar and borders of 8, t is 66: the
        // rounded part covers y 8 to 58, and the rectangle from 16 to 58 squares off its lower
        // corners, leaving just the top ones round. A bar of height 0 makes t 16, so both parts
        // have no height and no band appears.
        auto t = (float) (documentWindow->getTitleBarHeight() + border.getTop() + border.getBottom());
        auto width = (float) juce::jmax (w - 16, 0);
        auto top = juce::jmin (t, frameCornerSize);

        juce::Path band;
        band.addRoundedRectangle (8.0f, 8.0f, width, juce::jmax (t - 16.0f, 0.0f), frameCornerSize);
        band.addRectangle (8.0f, top + 8.0f, width, juce::jmax (t - top - 16.0f, 0.0f));

        g.setColour (getPaletteColour (9));
        g.fillPath (band);
    }
}

void BrevaneLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                     bool drawTitleTextOnLeft)
{
    // An empty bar would lead to a font of height 0.
    if (w * h == 0)
        return;

    g.setColour (getPaletteColour (9));

    if (isSquareDialog (window))
    {
        g.fillRect (0, 0, w, h);
    }
    else
    {
        juce::Path band;
        band.addRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, frameCornerSize);
        // Starts below the top corners and reaches the bottom edge, so the band meets the content
        // with square corners.
        band.addRectangle (0.0f, frameCornerSize, (float) w, (float) h - frameCornerSize);
        g.fillPath (band);
    }

    // A 50-pixel bar gives a font height of 22.
    juce::Font font ((float) h * 0.44f, juce::Font::plain);
    g.setFont (font);

    auto textW = (int) std::ceil (font.getStringWidthFloat (window.getName()));
    auto iconW = 0, iconH = 0;

    if (icon != nullptr)
    {
        iconH = (int) font.getHeight();
        // Keeps the icon's proportions at the height of the text and adds 4 pixels of gap: a
        // square icon beside 22-pixel text takes 26.
        iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
    }

    // From here textW covers icon and text together, so the two are centred and shortened as one
    // block.
    textW = juce::jmin (textW + iconW, titleSpaceW);
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);

    // Centring uses the whole bar, which can push a long title under the buttons. With w = 400, a
    // title space from 6 to 346 and a block of 300, the centred start of 50 would end at 350, so
    // the block moves back to 46.
    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (icon != nullptr)
    {
        g.setOpacity (window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
        textX += iconW;
        textW -= iconW;
    }

    // Both places are asked before findColour is used, because for an id that neither has set it
    // would fall back to black instead of the palette's text colour.
    if (window.isColourSpecified (juce::DocumentWindow::textColourId) || isColourSpecified (juce::DocumentWindow::textColourId))
        g.setColour (window.findColour (juce::DocumentWindow::textColourId));
    else
        g.setColour (getPaletteColour (3));

    g.drawText (window.getName(), textX, 0, textW, h, juce::Justification::centredLeft, true);
}

// The caller takes ownership of the button, or gets null for an unknown type. Shapes may use
// whatever units suit them, since paintButton scales each one to fit its glyph area.
juce::Button* BrevaneLookAndFeel::createDocumentWindowButton (int buttonType)
{
    constexpr float thickness = 0.15f;
    juce::Path shape;

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, thickness);
        shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, thickness);
        return new BrevaneLookAndFeel_DocumentWindowButton ("close", getPaletteColour (3), shape, shape);
    }

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
        return new BrevaneLookAndFeel_DocumentWindowButton ("minimise", getPaletteColour (3), shape, shape);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, thickness);
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);

        juce::Path restore;
        // An open line for the rear of two overlapping windows. It starts and stops at 45, where
        // the front rectangle begins, so the covered corner is not drawn.
        restore.startNewSubPath (45.0f, 100.0f);
        restore.lineTo (0.0f, 100.0f);
        restore.lineTo (0.0f, 0.0f);
        restore.lineTo (100.0f, 0.0f);
        restore.lineTo (100.0f, 45.0f);
        restore.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
        // Replaces the lines by their 30-unit-wide outline. paintButton fills its paths, and
        // filling the bare lines would give solid blocks.
        juce::PathStrokeType (30.0f).createStrokedPath (restore, restore);

        // The plus is drawn while the button's toggle state is off, the two windows while it is
        // on.
        return new BrevaneLookAndFeel_DocumentWindowButton ("maximise", getPaletteColour (3), shape, restore);
    }

    return nullptr;
}

void BrevaneLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                        int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                                        juce::Button* maximiseButton, juce::Button* closeButton,
                                                        bool positionTitleBarButtonsOnLeft)
{
    // A bar of 400 by 50 at x = 8 gives buttons 50 wide and 42 high. On the right the close button
    // starts at 8 + 400 - 50 - 4 = 354 and the next one at 304.
    auto buttonH = juce::jmax (0, titleBarH - 8);
    auto buttonW = (int) ((float) buttonH * 1.2f);
    auto y = titleBarY + 4;
    auto x = positionTitleBarButtonsOnLeft ? titleBarX + 4 : titleBarX + titleBarW - buttonW - 4;
    auto step = positionTitleBarButtonsOnLeft ? buttonW : -buttonW;

    auto place = [&] (juce::Button* b)
    {
        // A missing button takes no slot, so the following one moves up beside its neighbour.
        if (b == nullptr)
            return;

        b->setBounds (x, y, buttonW, buttonH);
        x += step;
    };

    // Placed first and therefore outermost on either side. The order of the other two depends on
    // the direction of step, so that minimise stays to the left of maximise.
    place (closeButton);

    if (positionTitleBarButtonsOnLeft)
    {
        place (minimiseButton);
        place (maximiseButton);
    }
    else
    {
        place (maximiseButton);
        place (minimiseButton);
    }
}

//==============================================================================
BrevaneLookAndFeel_DocumentWindowButton::BrevaneLookAndFeel_DocumentWindowButton (const juce::String& name, juce::Colour c,
                                                                                  const juce::Path& normal,
                                                                                  const juce::Path& toggled)
    : juce::Button (name), colour (c), normalShape (normal), toggledShape (toggled)
{
}

BrevaneLookAndFeel_DocumentWindowButton::~BrevaneLookAndFeel_DocumentWindowButton() = default;

void BrevaneLookAndFeel_DocumentWindowButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    // Black is used only if no window with a BrevaneLookAndFeel is found; otherwise the button
    // takes the colour of the title band and blends into it.
    auto background = juce::Colours::black;

    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        if (auto* lf = dynamic_cast<BrevaneLookAndFeel*> (&window->getLookAndFeel()))
            background = lf->getPaletteColour (9);

    g.fillAll (background);

    // Disabled and pressed buttons use the glyph colour at 153 of 255, which is 60 percent.
    g.setColour (! isEnabled() || isDown ? colour.withAlpha ((juce::uint8) 153) : colour);

    // Hovering swaps the colours: fillAll() uses the glyph colour that is current at this point,
    // so it must come before the switch to the background colour.
    if (isHighlighted)
    {
        g.fillAll();
        g.setColour (background);
    }

    auto& shape = getToggleState() ? toggledShape : normalShape;
    auto h = (float) getHeight();
    auto x0 = ((float) getWidth() - h) / 2.0f;
    // A square of 0.4 times the height, centred in the button. At 50 by 42, x0 is 4 and the square
    // runs from 16.6 to 33.4, around the middle at 25.
    juce::Rectangle<float> glyphArea (x0 + 0.3f * h, 0.3f * h, 0.4f * h, 0.4f * h);

    // Keeps the shape's proportions, so the minimise line, 1 by 0.15, becomes about 16.8 by 2.5
    // and is not stretched to fill the square.
    g.fillPath (shape, shape.getTransformToScaleToFit (glyphArea, true));
}

} // namespace Brevane
