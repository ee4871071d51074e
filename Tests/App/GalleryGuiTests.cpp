// The screenshot gallery: every widget and dialog of the UI kit drawn in each
// language into PNG files for a person to look at. The pictures go to
// $VOXLANE_TEST_ARTIFACTS/gallery, or to "gallery" beside the test program.

#include "UiTestSupport.h"
#include "App/AssetManager.h"
#include "App/Dialogs/BrevaneAlertWindow.h"
#include "App/Widgets/BrevaneTabbedButtonBar.h"
#include "App/Widgets/BurgerMenu.h"
#include "App/Widgets/IconTextButton.h"
#include "App/Widgets/LevelBarGraph.h"
#include "App/Dialogs/ProgressDialog.h"
#include "App/SplashWindow.h"
#include "Export/Dialog/TabbedExportDialogComponent.h"
#include "Export/Jobs/ExportPostProcess.h"
#include "Project/MissingAudioFiles.h"
#include "Support/FakeCompositorState.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"

#include <juce_gui_extra/juce_gui_extra.h>
#include "Support/TestDisplay.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    const juce::Colour backdrop (0xff8796a5);   // a desktop behind the windows

    juce::File galleryFolder()  { return voxlane_test::getPicturesFolder ("gallery"); }

    /** A window's own pixels over the backdrop, with room around it for its shadow. */
    juce::Image onBackdrop (juce::Component& window)
    {
        // The snapshot keeps its transparency where the window isn't opaque, so a soft shadow
        // blends with the backdrop instead of turning black.
        auto snapshot = window.createComponentSnapshot (window.getLocalBounds());
        // 40 extra pixels in each direction leave a margin of 20 on every side. The last argument
        // leaves the pixels uncleared, so the backdrop has to fill the whole image before the
        // snapshot is drawn.
        juce::Image image (juce::Image::RGB, window.getWidth() + 40, window.getHeight() + 40, false);
        juce::Graphics g (image);
        g.fillAll (backdrop);
        g.drawImageAt (snapshot, 20, 20);
        return image;
    }

    /** A light panel holding widgets, as a dialog's content would. */
    struct Sheet  : public juce::Component
    {
        // Children inherit the look-and-feel from the sheet, so the drawing code sets it once here
        // and not on each widget. It must outlive the sheet.
        Sheet (int w, int h, juce::LookAndFeel& lf)     { setLookAndFeel (&lf); setSize (w, h); }
        // The sheet owns its children, which are added as raw pointers, and deletes them while its
        // look-and-feel is still set.
        ~Sheet() override                              { deleteAllChildren(); setLookAndFeel (nullptr); }

        // Takes ownership of c, so pass only a heap object that nothing else deletes. The
        // reference comes back with its own type, which lets a caller go on configuring the widget
        // in the same statement.
        template <typename C>
        C& add (C* c, juce::Rectangle<int> bounds)
        {
            addAndMakeVisible (c);
            c->setBounds (bounds);
            return *c;
        }

        void label (const juce::String& text, juce::Rectangle<int> bounds)
        {
            auto& l = add (new juce::Label ({}, text), bounds);
            l.setFont (juce::Font (14.0f));
            l.setColour (juce::Label::textColourId, juce::Colour (0xff8a8a8a));
        }

        void paint (juce::Graphics& g) override     { g.fillAll (juce::Colour (0xffe5e5e5)); }
    };

    /** A text button drawn as if the mouse were over or pressing it. */
    struct StateButton  : public juce::TextButton
    {
        // The name carries the style tags, such as "ok@default", while the text is what gets
        // drawn. TextButton uses its name as the text at first, so setButtonText has to replace
        // it.
        StateButton (const juce::String& name, const juce::String& buttonText, bool o, bool d)
            : juce::TextButton (name), over (o), down (d)     { setButtonText (buttonText); }

        // The real mouse flags are ignored and the stored ones passed on, so the picture doesn't
        // depend on where the pointer is.
        void paintButton (juce::Graphics& g, bool, bool) override     { juce::TextButton::paintButton (g, over, down); }

        bool over, down;
    };

    // The same idea for an icon button, without a pressed state. The constructors are inherited,
    // so the flag is set after the button is made and before the snapshot.
    struct StateIconButton  : public IconTextButton
    {
        using IconTextButton::IconTextButton;
        void paintButton (juce::Graphics& g, bool, bool) override     { IconTextButton::paintButton (g, over, false); }
        bool over = false;
    };

    /** Menus for the burger menu page. */
    struct GalleryMenus  : public juce::MenuBarModel
    {
        // The position of a name here is the index getMenuForIndex receives, so the two must stay
        // in the same order. The first menu has no heading text.
        juce::StringArray getMenuBarNames() override
        {
            return { "", TRANS ("File"), TRANS ("Settings"), TRANS ("Help") };
        }

        juce::PopupMenu getMenuForIndex (int index, const juce::String&) override
        {
            // Item ids run from 1 to 10 without repeats across the menus, because a PopupMenu
            // reserves 0 for "nothing chosen". "Redo" is added disabled and "Multi Select" ticked,
            // to show both of those row styles.
            juce::PopupMenu m;

            switch (index)
            {
                case 0:  m.addItem (1, TRANS ("Undo")); m.addItem (2, TRANS ("Redo"), false); m.addItem (3, TRANS ("Multi Select"), true, true); break;
                case 1:  m.addItem (4, TRANS ("Save")); m.addItem (5, TRANS ("Open Project")); m.addItem (6, TRANS ("Export")); break;
                case 2:  m.addItem (7, "Kettora - Save Config"); m.addItem (8, "Kettora - Load Config"); break;
                default: m.addItem (9, TRANS ("Help")); m.addItem (10, TRANS ("About ORVANT Voxlane")); break;
            }

            return m;
        }

        // The pictures only need the rows drawn, so choosing one does nothing.
        void menuItemSelected (int, int) override {}
    };
}

// The fixture keeps what the pictures share. The edit is declared after the engine it refers to,
// so it is destroyed before the engine.
class Gallery  : public WithLookAndFeel
{
protected:
    void SetUp() override
    {
        // Windows that are given no look-and-feel of their own, such as the dialogs below, fall
        // back to the desktop's default one.
        juce::Desktop::getInstance().setDefaultLookAndFeel (&lnf());
        assets = std::make_unique<AssetManager>();
    }

    void TearDown() override
    {
        // Modal components go first, while the look-and-feel and the assets they may draw with
        // still exist.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        edit.reset();
        // The desktop's default must not keep pointing at this fixture's look-and-feel once the
        // test is over.
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        assets.reset();
        // Drops the last language chosen, so that TRANS gives back its untranslated argument in
        // tests that run later.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    // Draws one language's full set. Texts are translated while drawing, so the language must be
    // chosen before the call.
    void renderAll (const juce::File& folder);
    // The suffix includes the file extension and keeps the pictures of the two compositor states
    // apart, for example "-no-compositor.png".
    void renderExportQuestions (const juce::File& folder, std::shared_ptr<CompositorState>, const juce::String& suffix);

    std::unique_ptr<AssetManager> assets;
    TestEngine engine;
    // Made by the first renderExportQuestions call and reused by the later ones: two languages
    // times two compositor states make four calls on one edit.
    std::unique_ptr<tracktion_engine::Edit> edit;
};

// The export dialog with each question it asks in front of it, centred on it as
// the dialog is on the main window: the box must be drawn whole and tell where
// it ends, with the dialog's controls around it plainly outside it.
void Gallery::renderExportQuestions (const juce::File& folder, std::shared_ptr<CompositorState> compositor, const juce::String& suffix)
{
    // One track with one clip is enough for the dialog. Nothing here creates the clip's source
    // file, and the missing-audio question below is built from what findUnreadableAudioFiles
    // reports for this edit.
    if (edit == nullptr)
        edit = std::make_unique<tracktion_engine::Edit> (tracktion_engine::Edit::Options { *engine, juce::ValueTree::fromXml (
            R"(<EDIT projectID="0_1"><TRACK id="7" name="Host"><AUDIOCLIP id="30" name="a" source="/home/host/Podcast/Take 3.wav" start="0" length="600" offset="0"/></TRACK></EDIT>)"),
            tracktion_engine::ProjectItemID (0, 1) });

    // Fixed answers stand in for the dialog's outside services, so its picture doesn't change with
    // attached hardware or with the options selected.
    TabbedExportDialogComponent::Services services;
    services.connectedModel = [] { return -1; };
    services.estimateSize = [] (const tracktion_engine::Edit&, const ExportOption&) -> juce::int64 { return 105906176; };
    services.baseName = "Show";

    BrevaneDialogWindow dialog (TRANS ("Export"), false);
    dialog.setCompositorState (compositor);
    dialog.setContent (std::make_unique<TabbedExportDialogComponent> (*edit, nullptr, services));
    // The content now belongs to the dialog, so this reference is valid only as long as the dialog
    // holds it. The cast must succeed, because its result is dereferenced unchecked.
    auto& content = *dynamic_cast<TabbedExportDialogComponent*> (dialog.getContent());
    dialog.setVisible (true);

    const juce::File target ("/home/host/Exports/Show.wav");
    // One indented row per file, such as "  /home/host/Exports/Show_01.wav", each ending in a line
    // break so that rows can simply be joined.
    auto line = [] (const juce::File& f) { return "  " + f.getFullPathName() + "\n"; };

    // The file is a base name without extension, tab is the export tab shown behind the question,
    // and ok is the text of the first button. The second button reads "Cancel" for every question.
    struct Question { const char* file; int tab; juce::MessageBoxIconType icon; juce::String title, message, ok; };
    // File names are put in after translation: the translated sentence keeps the mark FLNM, which
    // replace then turns into "/home/host/Exports/Show.wav". A translation without that mark would
    // show no path.
    const Question questions[] =
    {
        { "export-question-missing-audio", 0, juce::MessageBoxIconType::QuestionIcon, {},
          getUnreadableFilesQuestionBeforeExport (findUnreadableAudioFiles (*edit)), TRANS ("OK") },
        { "export-question-target", 0, juce::MessageBoxIconType::WarningIcon, TRANS ("File already exists"),
          TRANS ("There's already a file called: FLNM").replace ("FLNM", target.getFullPathName()) + "\n\n" + TRANS ("Are you sure you want to overwrite it?"),
          TRANS ("Overwrite") },
        { "export-question-numbered-parts", 1, juce::MessageBoxIconType::QuestionIcon, {},
          TRANS ("Are you sure you want to overwrite or delete these files?") + "\n"
            + line (target.getSiblingFile ("Show_01.wav")) + line (target.getSiblingFile ("Show_02.wav")), TRANS ("OK") },
        { "export-question-wav-files", 2, juce::MessageBoxIconType::QuestionIcon, {},
          TRANS ("Are you sure you want to overwrite these files?") + "\n" + line (target.getSiblingFile ("Show - Host.wav")), TRANS ("OK") },
    };

    for (auto& q : questions)
    {
        content.getTabBar().getTabbedButtonBar().setCurrentTabIndex (q.tab);
        // Lets messages queued by the tab change be handled before the dialog is drawn, so the
        // right page is behind the question.
        pumpMessagesFor (30);

        // createAlertWindow hands over a new window, which the unique_ptr deletes at the end of
        // each pass. With two buttons the third text stays empty.
        std::unique_ptr<juce::AlertWindow> alert (lnf().createAlertWindow (q.title, q.message, q.ok, TRANS ("Cancel"), {},
                                                                          q.icon, 2, &content));
        // A cast to a reference throws if the look-and-feel made another kind of window, so the
        // test fails instead of drawing a plain alert.
        dynamic_cast<BrevaneAlertWindow&> (*alert).setCompositorState (compositor);
        alert->setVisible (true);

        // The alert is a separate window and isn't in the dialog's snapshot, so it is painted on
        // top afterwards.
        auto image = onBackdrop (dialog);
        juce::Graphics g (image);
        // The offset of 20 is the margin onBackdrop added. With a dialog 800 wide and an alert 400
        // wide, x is 20 + (800 - 400) / 2 = 220, which centres the alert on the dialog and not on
        // its top-left corner.
        g.drawImageAt (alert->createComponentSnapshot (alert->getLocalBounds()),
                       20 + (dialog.getWidth() - alert->getWidth()) / 2, 20 + (dialog.getHeight() - alert->getHeight()) / 2);
        savePicture (image, folder.getChildFile (juce::String (q.file) + suffix));
    }
}

void Gallery::renderAll (const juce::File& folder)
{
    auto& lf = lnf();

    // Buttons: every style tag in every state.
    {
        Sheet sheet (760, 420, lf);
        // The index in this list is the column number, and the conditions on c further down rely
        // on this order.
        const char* states[] = { "normal", "mouse over", "pressed", "disabled", "toggled on" };
        struct Style { const char* name; const char* tag; };
        // Each name is the caption at the left of a row, and each tag becomes the name of that
        // row's buttons, from which the style is taken.
        const Style styles[] = { { "plain", "plain" }, { "@default", "ok@default" }, { "@rectangle", "box@rectangle" },
                                 { "@light", "box@rectangle@light" }, { "@rectangle@default", "go@rectangle@default" },
                                 { "@transparent", "t@transparent" } };

        for (int c = 0; c < 5; ++c)
            sheet.label (states[c], { 150 + c * 120, 6, 110, 20 });

        // Rows are 56 apart, so the sixth starts at 36 + 5 * 56 = 316 and ends at 352, just above
        // the segmented group at 372. One more style would run into that group.
        for (int r = 0; r < (int) std::size (styles); ++r)
        {
            sheet.label (styles[r].name, { 10, 36 + r * 56, 130, 36 });

            for (int c = 0; c < 5; ++c)
            {
                // Columns 1 and 2 get their look from the StateButton flags, while columns 3 and 4
                // use the button's real enabled and toggle state.
                auto& b = sheet.add (new StateButton (styles[r].tag, TRANS ("Save"), c == 1, c == 2), { 150 + c * 120, 36 + r * 56, 110, 36 });
                b.setEnabled (c != 3);
                b.setClickingTogglesState (true);
                b.setToggleState (c == 4, juce::dontSendNotification);
            }
        }

        // Connected edges: a segmented group.
        const juce::String group[] = { TRANS ("Copy"), TRANS ("Paste"), TRANS ("Delete") };
        sheet.label ("connected", { 10, 372, 130, 36 });

        // The step equals the button width, so neighbours touch. The first button is joined on its
        // right, the middle one on both sides and the last on its left, which leaves the outer
        // edges free.
        for (int i = 0; i < 3; ++i)
        {
            auto& b = sheet.add (new juce::TextButton (group[i]), { 150 + i * 110, 372, 110, 36 });
            b.setConnectedEdges ((i > 0 ? juce::Button::ConnectedOnLeft : 0) | (i < 2 ? juce::Button::ConnectedOnRight : 0));
        }

        savePicture (sheet.createComponentSnapshot (sheet.getLocalBounds()), folder.getChildFile ("buttons.png"));
    }

    // Icon text buttons with the generated pictures.
    {
        Sheet sheet (620, 200, lf);
        // The name holds only style tags or an id with tags. The visible text is set separately,
        // and over goes to the StateIconButton flag.
        struct Def { const char* name; const char* text; const char* icon; bool showText, showIcon, enabled, over; };
        const Def defs[] = {
            { "@rectangle@default", "New Project", "Icons/Project_New.png", true, true, true, false },
            { "@rectangle", "Open Project", "Icons/Project_Open.png", true, true, true, false },
            { "@rectangle", "Open Project", "Icons/Project_Open.png", true, true, true, true },
            { "@rectangle", "Open Project", "Icons/Project_Open.png", true, true, false, false },
            { "@rectangle@default", "+", "Icons/Effect_Add.png", false, true, true, false },
            { "@rectangle@light", "-", "Icons/Common_Delete.png", false, true, true, false },
            { "delete@rectangle", "Delete", "Icons/PAD_Delete.png", false, true, true, false },
            { "Import@rectangle", "Import", "Icons/PAD_Import.png", true, false, true, false },
        };

        for (int i = 0; i < (int) std::size (defs); ++i)
        {
            auto& d = defs[i];
            // The first four form a grid of two columns: i = 3 lands at x 320, y 80. The rest
            // stand in one row at y 140, where i = 7 is 88 wide instead of 42 because it shows
            // text and no icon.
            auto& b = sheet.add (new StateIconButton (d.name), i < 4 ? juce::Rectangle<int> (20 + (i % 2) * 300, 20 + (i / 2) * 60, 220, 44)
                                                                     : juce::Rectangle<int> (20 + (i - 4) * 110, 140, i == 7 ? 88 : 42, 42));
            b.setButtonText (TRANS (d.text));
            b.setImages (getImageAsset (d.icon));
            b.setShowText (d.showText);
            b.setShowIcon (d.showIcon);
            b.setEnabled (d.enabled);
            b.over = d.over;
        }

        savePicture (sheet.createComponentSnapshot (sheet.getLocalBounds()), folder.getChildFile ("icon-text-buttons.png"));
    }

    // Form controls.
    {
        Sheet sheet (720, 400, lf);

        auto& on = sheet.add (new juce::ToggleButton (TRANS ("Multi Select")), { 20, 20, 220, 30 });
        on.setToggleState (true, juce::dontSendNotification);
        sheet.add (new juce::ToggleButton (TRANS ("Region Mute")), { 20, 56, 220, 30 });
        sheet.add (new juce::ToggleButton (TRANS ("Region Play")), { 20, 92, 220, 30 }).setEnabled (false);

        // The same box at two heights, 42 and 30, to show how the arrow and text adapt. The item
        // ids start at 1 because a ComboBox uses 0 for no selection.
        for (auto [y, h] : { std::pair<int, int> { 20, 42 }, { 76, 30 } })
        {
            auto& box = sheet.add (new juce::ComboBox ("Format"), { 260, y, 200, h });
            box.addItem ("WAV", 1);
            box.addItem ("MP3", 2);
            box.setSelectedId (1, juce::dontSendNotification);
        }

        auto& editor = sheet.add (new juce::TextEditor(), { 260, 124, 200, 34 });
        editor.setText (TRANS ("New Project"));
        // Left without text on purpose, so that the placeholder is what gets drawn.
        sheet.add (new juce::TextEditor(), { 260, 168, 200, 34 }).setTextToShowWhenEmpty (TRANS ("Project"), juce::Colour (0xffababab));

        auto& slider = sheet.add (new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox), { 20, 150, 220, 24 });
        // The range comes before the value, which would otherwise be limited to the slider's
        // default range. The thumb stands at (10 + 80) / 140, about 64 percent of the way along.
        slider.setRange (-80.0, 60.0);
        slider.setValue (10.0);
        auto& boxed = sheet.add (new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight), { 20, 190, 220, 24 });
        boxed.setRange (0.0, 100.0, 1.0);
        boxed.setValue (35.0);
        auto& range = sheet.add (new juce::Slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox), { 20, 230, 220, 24 });
        range.setRange (0.0, 1.0);
        // Both thumbs are set in one call, so neither is held back by the other's old position.
        range.setMinAndMaxValues (0.2, 0.7);
        sheet.add (new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox), { 20, 270, 220, 24 }).setEnabled (false);

        // Limits come before the current range, which is kept inside them. The arguments are start
        // and length: here the thumb covers 30 to 55 of 100, so it begins 30 percent down and
        // fills a quarter of the track.
        auto& thin = sheet.add (new juce::ScrollBar (true), { 490, 20, 8, 200 });
        thin.setRangeLimits (0.0, 100.0);
        thin.setCurrentRange (30.0, 25.0);
        auto& thick = sheet.add (new juce::ScrollBar (true), { 520, 20, 20, 200 });
        thick.setRangeLimits (0.0, 100.0);
        thick.setCurrentRange (10.0, 40.0);
        auto& across = sheet.add (new juce::ScrollBar (false), { 490, 240, 200, 8 });
        across.setRangeLimits (0.0, 100.0);
        across.setCurrentRange (50.0, 30.0);

        // ProgressBar keeps a reference to this value and not a copy, so it has to outlive the
        // bar. Being static, it does.
        static double progress = 0.4;
        sheet.add (new juce::ProgressBar (progress), { 260, 220, 200, 30 });

        savePicture (sheet.createComponentSnapshot (sheet.getLocalBounds()), folder.getChildFile ("controls.png"));
    }

    // Popup menu rows, tree expanders, a bubble and a call-out box.
    {
        // No real menu, tree or call-out is opened here. The look-and-feel's drawing methods are
        // called directly with made-up states.
        auto image = render (640, 330, [&] (juce::Graphics& g)
        {
            // Darker than the bubble's body, which shares the windows' colour.
            g.fillAll (juce::Colour (0xffc4ccd3));
            juce::Rectangle<int> menu (20, 20, 280, 290);
            g.setColour (lf.findColour (juce::PopupMenu::backgroundColourId));
            g.fillRect (menu);

            // The flags are in the order drawPopupMenuItem takes them. A row with separator set is
            // drawn as a line and needs no text.
            struct Row { const char* text; const char* shortcut; bool separator, active, highlighted, ticked, sub; };
            const Row rows[] = {
                { "Save", "Ctrl+S", false, true, false, false, false },
                { "Undo", "Ctrl+Z", false, true, true, false, false },
                { "Redo", "Ctrl+Y", false, false, false, false, false },
                { "", "", true, true, false, false, false },
                { "Multi Select", "", false, true, false, true, false },
                { "Export", "", false, true, false, false, true },
                { "Help", "F1", false, true, false, true, false },
            };

            auto y = menu.getY() + 4;

            for (auto& r : rows)
            {
                // Six rows of 36 and a separator of 10 come to 226. Starting at 24 they end at
                // 250, inside the menu area that reaches down to 310.
                auto h = r.separator ? 10 : 36;
                // The two null arguments mean no icon and no special text colour.
                lf.drawPopupMenuItem (g, { menu.getX(), y, menu.getWidth(), h }, r.separator, r.active, r.highlighted, r.ticked,
                                      r.sub, TRANS (r.text), r.shortcut, nullptr, nullptr);
                y += h;
            }

            auto background = juce::Colour (0xffc4ccd3);
            // The last two flags are open and mouse over, so the four boxes show closed, closed
            // under the mouse, open, and open under the mouse.
            lf.drawTreeviewPlusMinusBox (g, { 330, 30, 24, 24 }, background, false, false);
            lf.drawTreeviewPlusMinusBox (g, { 370, 30, 24, 24 }, background, false, true);
            lf.drawTreeviewPlusMinusBox (g, { 410, 30, 24, 24 }, background, true, false);
            lf.drawTreeviewPlusMinusBox (g, { 450, 30, 24, 24 }, background, true, true);

            // Never shown or given a parent: drawBubble just needs a component to draw for.
            juce::BubbleMessageComponent bubble;
            bubble.setLookAndFeel (&lf);
            {
                // Whatever drawBubble and the text change in the graphics state is undone before
                // the call-out is drawn.
                juce::Graphics::ScopedSaveState state (g);
                // The tip at y 90 is 10 above the top of the body, so the arrow points upwards.
                lf.drawBubble (g, bubble, { 380.0f, 90.0f }, { 330.0f, 100.0f, 280.0f, 60.0f });
                g.setColour (lf.getPaletteColour (3));
                g.setFont (20.0f);
                g.drawText (TRANS ("Kettora is not connected."), juce::Rectangle<int> (340, 100, 260, 60), juce::Justification::centred);
            }
            bubble.setLookAndFeel (nullptr);

            juce::Path callout;
            // The body starts at y 200 and the arrow tip is at 186, above the body's middle: 340 +
            // 260 / 2 = 470.
            callout.addBubble ({ 340.0f, 200.0f, 260.0f, 100.0f }, { 330.0f, 180.0f, 280.0f, 130.0f }, { 470.0f, 186.0f }, 10.0f, 8.0f);

            // With a parent the CallOutBox becomes its child and opens no desktop window. The box
            // refers to both components, so they are declared before it and destroyed after it.
            juce::Component parent, content;
            parent.setSize (640, 330);
            content.setSize (200, 80);
            juce::CallOutBox box (content, { 470, 170, 1, 1 }, &parent);
            // The box is as large as the picture, so the path's coordinates mean the same in both.
            box.setSize (640, 330);

            juce::Image cache;
            lf.drawCallOutBoxBackground (box, g, callout, cache);
        });

        savePicture (image, folder.getChildFile ("menu-tree-bubble-callout.png"));
    }

    // Tab bars: the program's own and the framework's drawn by the look-and-feel.
    {
        Sheet sheet (700, 340, lf);
        auto& top = sheet.add (new BrevaneTabbedButtonBar (juce::TabbedButtonBar::TabsAtTop, juce::Colour (0xfff2f2f2), 29), { 20, 20, 460, 46 });
        auto& left = sheet.add (new BrevaneTabbedButtonBar (juce::TabbedButtonBar::TabsAtLeft, juce::Colours::white, 35), { 500, 20, 180, 300 });

        // Both bars get the same tabs, and -1 appends each one at the end. The selection follows
        // afterwards, because a tab must exist before it can be current.
        for (auto* bar : { &top, &left })
            for (auto name : { "File", "Settings", "Help" })
                bar->getTabbedButtonBar().addTab (TRANS (name), juce::Colours::white, -1);

        top.getTabbedButtonBar().setCurrentTabIndex (1);
        left.getTabbedButtonBar().setCurrentTabIndex (0);

        auto& framework = sheet.add (new juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop), { 20, 100, 460, 200 });
        // The last argument gives the new page component to the TabbedComponent, which deletes it.
        // The first tab added becomes the current one.
        for (auto name : { "Export", "Import" })
            framework.addTab (TRANS (name), juce::Colour (0xfff2f2f2), new juce::Component(), true);

        savePicture (sheet.createComponentSnapshot (sheet.getLocalBounds()), folder.getChildFile ("tabs.png"));
    }

    // Level meters at a few levels, with peak markers and the over indicator.
    {
        Sheet sheet (420, 170, lf);
        // A hand-set clock read by every meter, so the time between two levels is exact and
        // doesn't depend on how fast the test runs.
        double now = 10.0;
        struct Feed { double peak, then; };
        // Two levels given one after the other. The pair 3.0, -12.0 first passes the over
        // threshold of 0.0 and then drops below it. The values -80.0 and 20.0 lie outside the
        // range of -60.0 to 6.0 and show how the ends are drawn.
        const Feed feeds[] = { { -80.0, -80.0 }, { -20.0, -20.0 }, { -3.0, -30.0 }, { 3.0, -12.0 }, { 20.0, 20.0 } };

        for (int i = 0; i < (int) std::size (feeds); ++i)
        {
            auto& meter = sheet.add (new LevelBarGraph(), { 20, 20 + i * 28, 380, 12 });
            meter.setClock ([&now] { return now; });
            meter.setRange (-60.0, 6.0);
            meter.setOverThreshold (0.0);
            now = 10.0;
            meter.setLevel (feeds[i].peak);
            // Moves on by 0.3 before the second level. The clock also stands at 10.3 when the last
            // meter is done, so all five are drawn at the same time value.
            now = 10.3;
            meter.setLevel (feeds[i].then);
        }

        savePicture (sheet.createComponentSnapshot (sheet.getLocalBounds()), folder.getChildFile ("level-meters.png"));
    }

    // The burger menu, as the edit screen colours it, with a row under the pointer.
    {
        // Declared before the menu that refers to it, so it is destroyed later.
        GalleryMenus menus;
        BurgerMenu menu;
        menu.setLookAndFeel (&lf);
        menu.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff0071bc));
        menu.setModel (&menus);
        menu.setSize (300, 560);

        auto rowHeight = menu.getListBox().getRowHeight();
        // One and a half rows down is the middle of the second row: with rows of 40 this gives y =
        // 60.
        juce::Point<float> p (100.0f, (float) (rowHeight + rowHeight / 2));
        auto now = juce::Time::getCurrentTime();
        // The event is made by hand and passed straight to the menu. It names the list box as its
        // component, so the point counts from the list's top-left corner.
        menu.mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0, 0, 0, 0,
                          &menu.getListBox(), &menu.getListBox(), now, p, now, 1, false });

        savePicture (menu.createComponentSnapshot (menu.getLocalBounds()), folder.getChildFile ("burger-menu.png"));
        menu.setModel (nullptr);
        menu.setLookAndFeel (nullptr);
    }

    // Dialogs, alerts and progress dialogs as a desktop with a compositing
    // manager shows them, with their soft shadow, and as one without shows them.
    for (auto compositing : { true, false })
    {
        // Each pass writes 13 pictures. The fake state is shared by every window of the pass and
        // is handed to each one before its picture is taken.
        auto compositor = std::make_shared<FakeCompositorState> (compositing);
        juce::String suffix (compositing ? ".png" : "-no-compositor.png");

        // A dialog with a title bar and form content, and the splash without one.
        {
            BrevaneDialogWindow dialog (TRANS ("New Project"), false);
            dialog.setCompositorState (compositor);
            auto content = std::make_unique<Sheet> (420, 220, lf);
            content->label (TRANS ("Project"), { 20, 20, 380, 24 });
            content->add (new juce::TextEditor(), { 20, 50, 380, 36 }).setText ("Episode 12");
            content->add (new juce::TextButton (TRANS ("Cancel")), { 160, 150, 110, 36 });
            // The name carries the tag for the default style, so the visible text has to be set
            // separately.
            content->add (new juce::TextButton ("btnExecute@default"), { 290, 150, 110, 36 }).setButtonText (TRANS ("OK"));
            dialog.setContent (std::move (content));
            dialog.setVisible (true);
            savePicture (onBackdrop (dialog), folder.getChildFile ("dialog" + suffix));

            SplashWindow splash ({}, [] {});
            splash.setCompositorState (compositor);
            savePicture (onBackdrop (splash), folder.getChildFile ("splash" + suffix));
        }

        // Alerts: each icon, one to three buttons.
        {
            // The number of buttons also selects the texts: three give "Save", "Discard changes"
            // and "Cancel", two give "OK" and "Cancel", and one gives "OK" alone. Texts beyond
            // that number are passed but not used.
            struct AlertDef { const char* file; juce::MessageBoxIconType icon; const char* title; const char* message; int buttons; };
            const AlertDef alerts[] = {
                { "alert-question", juce::MessageBoxIconType::QuestionIcon, "ORVANT Voxlane", "Do you want to save the chages?", 3 },
                { "alert-warning", juce::MessageBoxIconType::WarningIcon, "", "Cannot access SD card. Please check if the SD card is not locked and inserted properly.", 1 },
                { "alert-information", juce::MessageBoxIconType::InfoIcon, "Complete", "", 1 },
                { "alert-no-icon", juce::MessageBoxIconType::NoIcon, "Failed", "The project could not be saved.", 2 },
            };

            for (auto& a : alerts)
            {
                std::unique_ptr<juce::AlertWindow> alert (lf.createAlertWindow (TRANS (a.title), TRANS (a.message),
                                                                                a.buttons == 3 ? TRANS ("Save") : TRANS ("OK"),
                                                                                a.buttons == 3 ? TRANS ("Discard changes") : TRANS ("Cancel"),
                                                                                TRANS ("Cancel"), a.icon, a.buttons, nullptr));
                dynamic_cast<BrevaneAlertWindow&> (*alert).setCompositorState (compositor);
                alert->setVisible (true);
                savePicture (onBackdrop (*alert), folder.getChildFile (juce::String (a.file) + suffix));
            }
        }

        // The export's completion box with the note on where the loudness landed,
        // its text put together as the launch does.
        {
            const auto text = TRANS ("Complete") + "\n\n" + describeDeliveredLoudness (-13.4, -12.0, true);
            std::unique_ptr<juce::AlertWindow> alert (lf.createAlertWindow ({}, text, TRANS ("OK"), {}, {},
                                                                            juce::MessageBoxIconType::InfoIcon, 1, nullptr));
            dynamic_cast<BrevaneAlertWindow&> (*alert).setCompositorState (compositor);
            alert->setVisible (true);
            savePicture (onBackdrop (*alert), folder.getChildFile ("alert-export-loudness" + suffix));
        }

        renderExportQuestions (folder, compositor, suffix);

        // Progress dialogs: with and without "Cancel".
        {
            for (auto cancellable : { true, false })
            {
                ProgressDialog dialog (TRANS ("Processing..."), [] {}, cancellable);
                dialog.setCompositorState (compositor);
                // Different values make the two bars easy to tell apart, and pumping messages
                // afterwards lets pending updates run before the snapshot.
                dialog.setProgress (cancellable ? 0.4 : 0.7);
                pumpMessagesFor (50);
                dialog.setVisible (true);
                savePicture (onBackdrop (dialog), folder.getChildFile (juce::String (cancellable ? "progress-cancellable" : "progress") + suffix));
            }
        }
    }

    // The title-bar buttons of a window with all three, at rest, under the mouse and pressed.
    {
        // The last argument keeps the window off the desktop. It exists only to have its title-bar
        // buttons created.
        juce::DocumentWindow window ("ORVANT Voxlane", juce::Colours::transparentBlack, juce::DocumentWindow::allButtons, false);
        window.setLookAndFeel (&lf);
        // A native title bar would be drawn by the system, and the window would then have no
        // buttons of its own to paint.
        window.setUsingNativeTitleBar (false);
        window.setTitleBarHeight (50);
        window.setSize (600, 80);

        // Three buttons in three states give nine cells of 58, so the width is 522 + 12 = 534. The
        // last cell starts at 8 + 8 * 58 = 472.
        auto image = render (3 * 3 * 58 + 12, 62, [&] (juce::Graphics& g)
        {
            g.fillAll (lf.getPaletteColour (9));
            int x = 8;

            for (auto* button : { window.getCloseButton(), window.getMaximiseButton(), window.getMinimiseButton() })
            {
                for (auto state : { 0, 1, 2 })
                {
                    // setOrigin adds to the current origin and the clip region only shrinks, so
                    // both must be restored after each cell. Otherwise the second button would be
                    // shifted by 8 + 66.
                    juce::Graphics::ScopedSaveState saved (g);
                    g.setOrigin (x, 10);
                    g.reduceClipRegion (button->getLocalBounds());
                    // Painting directly with chosen flags shows the three states without a mouse:
                    // 0 is at rest, 1 is under the mouse and 2 is pressed.
                    dynamic_cast<BrevaneLookAndFeel_DocumentWindowButton&> (*button).paintButton (g, state == 1, state == 2);
                    x += 58;
                }
            }
        });

        // Must follow the drawing, since a DocumentWindow makes new title-bar buttons when its
        // look-and-feel changes.
        window.setLookAndFeel (nullptr);
        savePicture (image, folder.getChildFile ("title-bar-buttons.png"));
    }
}

TEST_F (Gallery, DrawsEveryWidgetAndDialogInEachLanguage)
{
    for (auto language : { "English", "Japanese" })
    {
        // Adds the language to any failure message, because the same checks run for both.
        SCOPED_TRACE (language);
        assets->setLanguageByName (language);
        // Stops here if the switch failed, since the pictures would otherwise be filed under the
        // wrong language.
        ASSERT_EQ (assets->getCurrentLanguageName(), language);

        auto folder = galleryFolder().getChildFile (language);
        // Removes pictures from an earlier run, which would otherwise be counted below and could
        // hide one that is no longer written.
        folder.deleteRecursively();
        renderAll (folder);

        auto pictures = folder.findChildFiles (juce::File::findFiles, false, "*.png");
        // 8 pictures are drawn once and 13 for each of the two compositor states: 8 + 2 * 13 = 34.
        // Adding or removing a picture means changing this number.
        EXPECT_EQ (pictures.size(), 34);

        // Only a rough check that each file has real content: more than 1000 bytes. Whether a
        // picture looks right is left to the person viewing it.
        for (auto& picture : pictures)
            EXPECT_GT (picture.getSize(), 1000) << picture.getFileName();
    }
}
