// Draws the button pictures of Assets/Icons as PNG files: simple line icons in
// the program's grey and blue family, at twice the size the layouts show them.
//
// Usage: IconGenerator <assets folder>   (writes its Icons folder)

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using juce::Colour;
using juce::Path;
using juce::Rectangle;

const Colour grey (0xff696969), lightGrey (0xffababab), blue (0xff0071bc), blueHover (0xff1a7fc3),
             bluePressed (0xff4095cd), white (0xffffffff), red (0xffe03c31), yellow (0xfff0b400),
             panel (0xfff2f2f2);

/** How one state of a button looks: the glyph colour and an optional backdrop. */
struct Look
{
    Colour ink;
    // Transparent means that render draws no backdrop at all.
    Colour backdrop = juce::Colours::transparentBlack;
};

// Maps a state name to its colours: plain states change only the ink, "on" states put white ink on
// a coloured backdrop. Both spellings of the hover state are accepted, since the picture names use
// both. A name not listed here looks like "Normal".
Look lookFor (const juce::String& state)
{
    if (state == "Normal")                      return { grey };
    if (state == "Over" || state == "Orver")    return { blueHover };
    if (state == "Down")                        return { bluePressed };
    if (state == "On" || state == "NormalOn")   return { white, blue };
    if (state == "OverOn" || state == "OrverOn") return { white, blueHover };
    if (state == "DownOn")                      return { white, bluePressed };
    return { grey };
}

/** Draws a glyph into a unit square (0..1 both ways) with the given ink. */
using Glyph = std::function<void (juce::Graphics&, Colour ink, float stroke)>;

/** Glyph drawing happens in unit coordinates; strokes are given in those units. */
struct Pen
{
    // Only borrowed: a Pen is made for one drawing call and must not outlive the Graphics behind
    // it.
    juce::Graphics& g;
    float stroke;

    void line (Path p) const
    {
        g.strokePath (p, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void fill (const Path& p) const     { g.fillPath (p); }

    // Strokes straight lines through the points in order. Closing joins the last point to the
    // first as a proper corner, where repeating the first point would leave two separate line
    // ends.
    void polyline (std::initializer_list<juce::Point<float>> points, bool closed = false) const
    {
        Path p;
        bool first = true;

        for (auto& pt : points)
        {
            if (first) p.startNewSubPath (pt); else p.lineTo (pt);
            first = false;
        }

        if (closed)
            p.closeSubPath();

        line (p);
    }

    // The stroke is centred on the outline, so half its width lies outside the given rectangle.
    void box (float x, float y, float w, float h, float corner = 0.06f) const
    {
        Path p;
        p.addRoundedRectangle (x, y, w, h, corner);
        line (p);
    }

    // The height is in unit coordinates like everything else: 0.3 is 30 percent of the glyph
    // square's side. Text that does not fit gets no ellipsis.
    void text (const juce::String& s, Rectangle<float> area, float height, bool bold = true) const
    {
        g.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
        g.drawText (s, area, juce::Justification::centred, false);
    }
};

Path triangle (float x1, float y1, float x2, float y2, float x3, float y3)
{
    Path p;
    p.addTriangle (x1, y1, x2, y2, x3, y3);
    return p;
}

Path arcArrow (bool clockwise)
{
    // A three-quarter turn ending in an arrow head, for undo and redo.
    Path p;
    // JUCE measures these angles in radians, clockwise from the top. Undo runs from 2.2 back to
    // -1.0 and redo is its mirror image. Callers add the head as a separate polyline close to
    // where the arc ends.
    auto start = clockwise ? -2.2f : 2.2f, end = clockwise ? 1.0f : -1.0f;
    p.addCentredArc (0.5f, 0.55f, 0.28f, 0.28f, 0.0f, start, end, true);
    return p;
}

// Draws five upright bars, each in the middle of its own column and centred on the area's half
// height. With x = 0.2 and w = 0.4 the columns are 0.08 wide, so the bars stand at 0.24, 0.32 and
// so on up to 0.56.
void waveform (const Pen& pen, float x, float y, float w, float h)
{
    const float heights[] = { 0.35f, 0.8f, 1.0f, 0.55f, 0.3f };
    auto n = (int) std::size (heights);

    for (int i = 0; i < n; ++i)
    {
        auto cx = x + w * ((float) i + 0.5f) / (float) n;
        auto half = h * heights[i] * 0.5f;
        pen.polyline ({ { cx, y + h * 0.5f - half }, { cx, y + h * 0.5f + half } });
    }
}

// Lid, handle, tapered body and two ribs, with y growing downwards. The signature is the one
// withPen takes, so the function can be passed on without a lambda.
void trashCan (const Pen& pen)
{
    pen.polyline ({ { 0.22f, 0.28f }, { 0.78f, 0.28f } });
    pen.polyline ({ { 0.4f, 0.28f }, { 0.42f, 0.18f }, { 0.58f, 0.18f }, { 0.6f, 0.28f } });
    pen.polyline ({ { 0.28f, 0.28f }, { 0.32f, 0.84f }, { 0.68f, 0.84f }, { 0.72f, 0.28f } });
    pen.polyline ({ { 0.44f, 0.4f }, { 0.45f, 0.72f } });
    pen.polyline ({ { 0.56f, 0.4f }, { 0.55f, 0.72f } });
}

void microphone (const Pen& pen)
{
    // The corner radius is half the width, which turns both ends of the capsule into half circles.
    // The whole microphone sits a little left of centre to leave room for the track number.
    pen.box (0.36f, 0.12f, 0.22f, 0.42f, 0.11f);
    Path cup;
    // Runs from the right through the bottom to the left, giving a cup open at the top. Its lowest
    // point is 0.42 + 0.2 = 0.62, where the stem below starts.
    cup.addCentredArc (0.47f, 0.42f, 0.2f, 0.2f, 0.0f, juce::MathConstants<float>::halfPi,
                       juce::MathConstants<float>::halfPi * 3.0f, true);
    pen.line (cup);
    pen.polyline ({ { 0.47f, 0.62f }, { 0.47f, 0.8f } });
    pen.polyline ({ { 0.34f, 0.82f }, { 0.6f, 0.82f } });
}

// The outline of a page with its top right corner cut off, 0.46 wide and 0.62 high. The position
// is the top left corner and must leave that much room inside the unit square.
void document (const Pen& pen, float x, float y)
{
    pen.polyline ({ { x, y }, { x + 0.32f, y }, { x + 0.46f, y + 0.14f }, { x + 0.46f, y + 0.62f }, { x, y + 0.62f } }, true);
}

void folderShape (const Pen& pen)
{
    pen.polyline ({ { 0.14f, 0.28f }, { 0.38f, 0.28f }, { 0.44f, 0.36f }, { 0.86f, 0.36f }, { 0.86f, 0.78f }, { 0.14f, 0.78f } }, true);
}

// The tray and the shaft are common to both directions. Only the head moves: to the shaft's lower
// end at 0.64 for inward, to its upper end at 0.14 for outward.
void trayArrow (const Pen& pen, bool inward)
{
    pen.polyline ({ { 0.18f, 0.6f }, { 0.18f, 0.82f }, { 0.82f, 0.82f }, { 0.82f, 0.6f } });
    pen.polyline ({ { 0.5f, 0.14f }, { 0.5f, 0.64f } });

    if (inward)
        pen.polyline ({ { 0.34f, 0.48f }, { 0.5f, 0.64f }, { 0.66f, 0.48f } });
    else
        pen.polyline ({ { 0.34f, 0.3f }, { 0.5f, 0.14f }, { 0.66f, 0.3f } });
}

void magnifier (const Pen& pen, bool plus)
{
    Path lens;
    lens.addEllipse (0.16f, 0.16f, 0.48f, 0.48f);
    pen.line (lens);
    // The handle starts at the lens's rim: centre 0.4 plus radius 0.24 on the diagonal is about
    // 0.57.
    pen.polyline ({ { 0.58f, 0.58f }, { 0.84f, 0.84f } });
    // The horizontal bar is drawn in both cases and is the minus sign; the plus only adds the
    // upright one.
    pen.polyline ({ { 0.28f, 0.4f }, { 0.52f, 0.4f } });

    if (plus)
        pen.polyline ({ { 0.4f, 0.28f }, { 0.4f, 0.52f } });
}

void check (const Pen& pen)
{
    pen.polyline ({ { 0.2f, 0.52f }, { 0.42f, 0.74f }, { 0.8f, 0.28f } });
}

void scissors (const Pen& pen)
{
    Path rings;
    rings.addEllipse (0.16f, 0.6f, 0.2f, 0.2f);
    rings.addEllipse (0.64f, 0.6f, 0.2f, 0.2f);
    pen.line (rings);
    pen.polyline ({ { 0.32f, 0.62f }, { 0.7f, 0.16f } });
    pen.polyline ({ { 0.68f, 0.62f }, { 0.3f, 0.16f } });
}

void playTriangle (const Pen& pen, float x = 0.0f)
{
    pen.fill (triangle (0.34f + x, 0.22f, 0.34f + x, 0.78f, 0.8f + x, 0.5f));
}

//==============================================================================
/** One picture: its size, its glyph and how the glyph's unit square sits in it. */
struct Icon
{
    // Path below the output folder without the extension. It may contain folders, which render
    // creates.
    juce::String name;
    int width, height;
    Glyph glyph;
    Look look;
    bool roundBackdrop = true;      // the backdrop of the "on" states: a circle, else a rounded box
};

void render (const Icon& icon, const juce::File& folder)
{
    // The last argument clears the image, so whatever is not drawn on stays transparent.
    juce::Image image (juce::Image::ARGB, icon.width, icon.height, true);
    juce::Graphics g (image);

    // The glyph keeps its proportions in a centred square as wide as the shorter side. A 76 x 42
    // button gets a 42-pixel square starting at x = 17.
    auto side = (float) juce::jmin (icon.width, icon.height);
    auto area = Rectangle<float> ((float) icon.width, (float) icon.height).withSizeKeepingCentre (side, side);

    // The backdrop is measured in pixels, so it has to be drawn before the transform below. The
    // circle fills the central square with a small margin, while the rounded box covers the whole
    // picture less one pixel all round.
    if (! icon.look.backdrop.isTransparent())
    {
        g.setColour (icon.look.backdrop);

        if (icon.roundBackdrop)
            g.fillEllipse (area.reduced (side * 0.04f));
        else
            g.fillRoundedRectangle (Rectangle<float> ((float) icon.width, (float) icon.height).reduced (1.0f), side * 0.18f);
    }

    // From here on drawing is in unit coordinates. In a 76 x 42 picture the glyph's centre, 0.5,
    // lands on x = 0.5 * 42 + 17 = 38.
    g.addTransform (juce::AffineTransform::scale (side).translated (area.getX(), area.getY()));
    // Set before the glyph runs, because glyphs made by withPen do not choose a colour themselves.
    g.setColour (icon.look.ink);
    // A stroke of 1.6 on a grid of 24. It scales with the picture: 3.2 pixels at size 48 and 4.8
    // at size 72.
    icon.glyph (g, icon.look.ink, 1.6f / 24.0f);

    auto file = folder.getChildFile (icon.name + ".png");
    file.getParentDirectory().createDirectory();
    // The output stream would continue at the end of an existing file, leaving the old picture in
    // front of the new one.
    file.deleteFile();

    if (auto out = file.createOutputStream())
    {
        juce::PNGImageFormat png;
        png.writeImageToStream (image, *out);
    }
    else
    {
        std::cerr << "cannot write " << file.getFullPathName() << std::endl;
        // One failed picture ends the whole run, so callers have no result to check. Pictures
        // already written stay on disk.
        std::exit (1);
    }
}

// Turns a function that needs only a Pen into a Glyph. The ink is dropped because render has
// already set it as the current colour; a glyph that picks colours by state has to be written as a
// Glyph directly.
Glyph withPen (std::function<void (const Pen&)> draw)
{
    return [draw] (juce::Graphics& g, Colour, float stroke) { draw (Pen { g, stroke }); };
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: IconGenerator <assets folder>" << std::endl;
        // Wrong usage gives 2, a picture that cannot be written gives 1.
        return 2;
    }

    // Keeps JUCE's GUI side, which the fonts and images rely on, alive until main returns, and so
    // past the rendering loop at the end.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is taken from the working directory; getChildFile uses an absolute path
    // as it is.
    juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    // The pictures are only described here and drawn in the loop at the end. The glyphs therefore
    // run long after the code that adds them, and must hold copies of whatever they use.
    std::vector<Icon> icons;

    auto add = [&] (const juce::String& name, int w, int h, Glyph glyph, Look look = { grey }, bool round = true)
    {
        icons.push_back ({ name, w, h, std::move (glyph), look, round });
    };

    /** A six-state button of the edit screen's top bar (drawn 2x of its 36-pixel slot). */
    auto addStates = [&] (const juce::String& area, const juce::String& name, juce::StringArray states, Glyph glyph, int size = 72)
    {
        // One picture per state, all with the same glyph: "Edit", "Play" and "Over" become
        // Icons/Edit_Play_Over. The state is used both in the file name and to choose the look.
        for (auto& state : states)
            add ("Icons/" + area + "_" + name + "_" + state, size, size, glyph, lookFor (state));
    };

    // The lists decide which files exist. A button given plainStates gets no "on" pictures.
    const juce::StringArray allStates { "Normal", "Over", "Down", "On", "OverOn", "DownOn" };
    const juce::StringArray plainStates { "Normal", "Over", "Down" };

    // Top bar of the edit screen.
    addStates ("Edit", "Menu", { "Normal", "Over", "On", "OverOn", "DownOn" }, withPen ([] (const Pen& p)
    {
        for (auto y : { 0.32f, 0.5f, 0.68f })
            p.polyline ({ { 0.28f, y }, { 0.72f, y } });
    }));
    addStates ("Edit", "SkipBack", plainStates, withPen ([] (const Pen& p)
    {
        p.polyline ({ { 0.3f, 0.3f }, { 0.3f, 0.7f } });
        // The mirror image of the forward button about x = 0.5, so move points in both when
        // changing one.
        p.fill (triangle (0.72f, 0.3f, 0.72f, 0.7f, 0.36f, 0.5f));
    }));
    addStates ("Edit", "SkipForward", plainStates, withPen ([] (const Pen& p)
    {
        p.polyline ({ { 0.7f, 0.3f }, { 0.7f, 0.7f } });
        p.fill (triangle (0.28f, 0.3f, 0.28f, 0.7f, 0.64f, 0.5f));
    }));
    addStates ("Edit", "Play", plainStates, withPen ([] (const Pen& p)
    {
        p.fill (triangle (0.38f, 0.28f, 0.38f, 0.72f, 0.74f, 0.5f));
    }));
    addStates ("Edit", "Stop", plainStates, withPen ([] (const Pen& p)
    {
        Path square;
        square.addRoundedRectangle (0.33f, 0.33f, 0.34f, 0.34f, 0.04f);
        p.fill (square);
    }));
    addStates ("Edit", "Rec", allStates, [] (juce::Graphics& g, Colour ink, float)
    {
        // White ink comes only with the "on" states, where the dot lies on a blue backdrop.
        // Otherwise the dot stays red, so "Normal", "Over" and "Down" look the same.
        g.setColour (ink == white ? white : red);
        g.fillEllipse (0.32f, 0.32f, 0.36f, 0.36f);
    });
    addStates ("Edit", "Status", { "Normal", "Over", "Down", "On" }, withPen ([] (const Pen& p)
    {
        // The mixer: a body with two faders.
        p.box (0.2f, 0.28f, 0.6f, 0.44f, 0.05f);
        p.polyline ({ { 0.38f, 0.38f }, { 0.38f, 0.62f } });
        p.polyline ({ { 0.62f, 0.38f }, { 0.62f, 0.62f } });
        p.polyline ({ { 0.33f, 0.46f }, { 0.43f, 0.46f } });
        p.polyline ({ { 0.57f, 0.56f }, { 0.67f, 0.56f } });
    }));
    addStates ("Edit", "TimeStretch", { "Normal", "Over", "Down", "On" }, withPen ([] (const Pen& p)
    {
        p.polyline ({ { 0.22f, 0.3f }, { 0.22f, 0.7f } });
        p.polyline ({ { 0.78f, 0.3f }, { 0.78f, 0.7f } });
        p.polyline ({ { 0.3f, 0.5f }, { 0.7f, 0.5f } });
        p.polyline ({ { 0.4f, 0.4f }, { 0.3f, 0.5f }, { 0.4f, 0.6f } });
        p.polyline ({ { 0.6f, 0.4f }, { 0.7f, 0.5f }, { 0.6f, 0.6f } });
    }));
    addStates ("Edit", "Automatic", { "Normal", "Over", "Down", "On" }, withPen ([] (const Pen& p)
    {
        waveform (p, 0.2f, 0.3f, 0.4f, 0.4f);
        // A spark: the automatic pass.
        p.polyline ({ { 0.72f, 0.22f }, { 0.72f, 0.42f } });
        p.polyline ({ { 0.62f, 0.32f }, { 0.82f, 0.32f } });
        p.polyline ({ { 0.7f, 0.58f }, { 0.7f, 0.74f } });
        p.polyline ({ { 0.62f, 0.66f }, { 0.78f, 0.66f } });
    }));
    addStates ("Edit", "PAD", allStates, withPen ([] (const Pen& p)
    {
        // Two columns by two rows: boxes of 0.2 with gaps of 0.06, centred in the square.
        for (auto x : { 0.26f, 0.52f })
            for (auto y : { 0.26f, 0.52f })
                p.box (x, y, 0.2f, 0.2f, 0.04f);
    }));

    // The edit toolbar: shown at 24 pixels, drawn at 48.
    auto tool = [&] (const juce::String& name, std::function<void (const Pen&)> draw)
    {
        // Tools have a single picture in the default grey look without a backdrop, so their names
        // carry no state.
        add ("Icons/Edit_Tool_" + name, 48, 48, withPen (std::move (draw)));
    };

    tool ("Undo", [] (const Pen& p)
    {
        p.line (arcArrow (false));
        // The arrow head. The redo tool uses the same points mirrored about x = 0.5, for example
        // 0.14 becomes 0.86.
        p.polyline ({ { 0.14f, 0.36f }, { 0.26f, 0.56f }, { 0.42f, 0.42f } });
    });
    tool ("Redo", [] (const Pen& p)
    {
        p.line (arcArrow (true));
        p.polyline ({ { 0.86f, 0.36f }, { 0.74f, 0.56f }, { 0.58f, 0.42f } });
    });
    tool ("Copy", [] (const Pen& p)
    {
        // Both sheets are outlines only, so the edges of each show through the other where they
        // overlap.
        p.box (0.2f, 0.2f, 0.42f, 0.46f);
        p.box (0.38f, 0.36f, 0.42f, 0.46f);
    });
    tool ("Paste", [] (const Pen& p)
    {
        p.box (0.22f, 0.2f, 0.56f, 0.64f);
        p.box (0.38f, 0.14f, 0.24f, 0.12f, 0.03f);
        p.polyline ({ { 0.34f, 0.46f }, { 0.66f, 0.46f } });
        p.polyline ({ { 0.34f, 0.62f }, { 0.58f, 0.62f } });
    });
    tool ("MultiSelect", [] (const Pen& p)
    {
        p.box (0.14f, 0.22f, 0.34f, 0.26f);
        p.box (0.52f, 0.52f, 0.34f, 0.26f);
        p.polyline ({ { 0.3f, 0.6f }, { 0.3f, 0.78f }, { 0.44f, 0.78f } });
        p.polyline ({ { 0.7f, 0.4f }, { 0.7f, 0.22f }, { 0.56f, 0.22f } });
    });
    tool ("Silence", [] (const Pen& p)
    {
        // Sound outside the two markers and a flat line between them. The next tool shows the
        // reverse: sound between the markers, flat lines outside.
        waveform (p, 0.1f, 0.25f, 0.3f, 0.5f);
        p.polyline ({ { 0.42f, 0.5f }, { 0.62f, 0.5f } });
        p.polyline ({ { 0.42f, 0.2f }, { 0.42f, 0.8f } });
        p.polyline ({ { 0.62f, 0.2f }, { 0.62f, 0.8f } });
        waveform (p, 0.66f, 0.3f, 0.22f, 0.4f);
    });
    tool ("SilenceNonSelected", [] (const Pen& p)
    {
        p.polyline ({ { 0.1f, 0.5f }, { 0.32f, 0.5f } });
        p.polyline ({ { 0.34f, 0.2f }, { 0.34f, 0.8f } });
        waveform (p, 0.36f, 0.25f, 0.28f, 0.5f);
        p.polyline ({ { 0.66f, 0.2f }, { 0.66f, 0.8f } });
        p.polyline ({ { 0.68f, 0.5f }, { 0.9f, 0.5f } });
    });
    tool ("Combine", [] (const Pen& p)
    {
        p.box (0.12f, 0.22f, 0.28f, 0.22f);
        p.box (0.6f, 0.22f, 0.28f, 0.22f);
        // The V leads from the two separate clips down to the joined one.
        p.polyline ({ { 0.26f, 0.48f }, { 0.5f, 0.6f }, { 0.74f, 0.48f } });
        p.box (0.2f, 0.62f, 0.6f, 0.2f);
    });
    tool ("Split", [] (const Pen& p)
    {
        p.box (0.12f, 0.34f, 0.3f, 0.32f);
        p.box (0.58f, 0.34f, 0.3f, 0.32f);
        p.polyline ({ { 0.5f, 0.16f }, { 0.5f, 0.84f } });
    });
    tool ("Insert", [] (const Pen& p)
    {
        p.box (0.1f, 0.5f, 0.28f, 0.3f);
        p.box (0.62f, 0.5f, 0.28f, 0.3f);
        // The shaft ends at 0.56, between the two clips, and the head is drawn around that same
        // point.
        p.polyline ({ { 0.5f, 0.14f }, { 0.5f, 0.56f } });
        p.polyline ({ { 0.4f, 0.46f }, { 0.5f, 0.56f }, { 0.6f, 0.46f } });
    });
    tool ("Remove", [] (const Pen& p)
    {
        p.box (0.1f, 0.36f, 0.26f, 0.3f);
        p.box (0.64f, 0.36f, 0.26f, 0.3f);
        p.polyline ({ { 0.42f, 0.51f }, { 0.58f, 0.51f } });
        // The two heads point away from each other, at the ends of the short line between the
        // clips.
        p.polyline ({ { 0.46f, 0.44f }, { 0.4f, 0.51f }, { 0.46f, 0.58f } });
        p.polyline ({ { 0.54f, 0.44f }, { 0.6f, 0.51f }, { 0.54f, 0.58f } });
    });
    tool ("Delete", trashCan);
    tool ("Scroll_Left", [] (const Pen& p)  { p.polyline ({ { 0.6f, 0.24f }, { 0.34f, 0.5f }, { 0.6f, 0.76f } }); });
    tool ("Scroll_Right", [] (const Pen& p) { p.polyline ({ { 0.4f, 0.24f }, { 0.66f, 0.5f }, { 0.4f, 0.76f } }); });

    add ("Icons/Edit_ZoomUp", 32, 32, withPen ([] (const Pen& p) { magnifier (p, true); }));
    add ("Icons/Edit_ZoomDown", 32, 32, withPen ([] (const Pen& p) { magnifier (p, false); }));

    // Track headers: 40-pixel and 28-pixel track pictures, 38 x 21 solo, mute and arm buttons.
    auto trackIcon = [&] (const juce::String& name, std::function<void (const Pen&)> draw)
    {
        // The same glyph at two sizes. Because it is drawn in units, the small picture gets a
        // thinner stroke as well: about 3.7 pixels instead of 5.3. The function is copied rather
        // than moved since both pictures need it.
        add ("Icons/TrackIcon_" + name, 80, 80, withPen (draw), { grey });
        add ("Icons/TrackIcon_" + name + "_mini", 56, 56, withPen (draw), { grey });
    };

    for (int n = 1; n <= 4; ++n)
    {
        // The number is captured by value, as the glyph is drawn only after this loop has ended.
        trackIcon ("Mic" + juce::String (n), [n] (const Pen& p)
        {
            microphone (p);
            // The digit takes the lower right corner, which the microphone leaves free; the
            // waveform below keeps to the left for the same reason.
            p.text (juce::String (n), { 0.6f, 0.56f, 0.34f, 0.34f }, 0.3f);
        });

        trackIcon ("Additional" + juce::String (n), [n] (const Pen& p)
        {
            waveform (p, 0.12f, 0.22f, 0.46f, 0.5f);
            p.text (juce::String (n), { 0.6f, 0.56f, 0.34f, 0.34f }, 0.3f);
        });
    }

    trackIcon ("USB", [] (const Pen& p)
    {
        p.polyline ({ { 0.5f, 0.16f }, { 0.5f, 0.84f } });
        p.polyline ({ { 0.42f, 0.26f }, { 0.5f, 0.16f }, { 0.58f, 0.26f } });
        p.polyline ({ { 0.5f, 0.62f }, { 0.28f, 0.48f }, { 0.28f, 0.38f } });
        p.polyline ({ { 0.5f, 0.54f }, { 0.72f, 0.42f }, { 0.72f, 0.32f } });
        p.box (0.67f, 0.26f, 0.1f, 0.08f, 0.01f);
        Path dot;
        dot.addEllipse (0.23f, 0.3f, 0.1f, 0.1f);
        p.fill (dot);
    });
    trackIcon ("SP", [] (const Pen& p)
    {
        p.box (0.32f, 0.14f, 0.36f, 0.72f, 0.06f);
        p.polyline ({ { 0.46f, 0.76f }, { 0.54f, 0.76f } });
    });
    trackIcon ("BT", [] (const Pen& p)
    {
        // One unbroken line draws the whole sign: from the upper left across to the lower right,
        // to the foot, up the spine, and back down to the lower left.
        p.polyline ({ { 0.3f, 0.34f }, { 0.66f, 0.64f }, { 0.5f, 0.8f }, { 0.5f, 0.2f }, { 0.66f, 0.36f }, { 0.3f, 0.66f } });
    });
    trackIcon ("Sounds", [] (const Pen& p)
    {
        // Three columns by two rows, which tells this picture apart from the top bar's two by two
        // pads.
        for (auto x : { 0.18f, 0.42f, 0.66f })
            for (auto y : { 0.3f, 0.54f })
                p.box (x, y, 0.16f, 0.16f, 0.03f);
    });

    // These buttons do not use lookFor, because each has its own "on" colour and the "off" states
    // have a backdrop too.
    auto trackButton = [&] (const juce::String& name, std::function<void (const Pen&, bool on)> draw, Colour onColour)
    {
        for (auto state : { "Normal", "Over", "On", "OverOn" })
        {
            // The comparison is case-sensitive. "OverOn" passes both tests and gets white ink on
            // the brighter backdrop; "Over" passes only the second.
            auto on = juce::String (state).endsWith ("On");
            auto over = juce::String (state).startsWith ("Over");
            Look look { on ? white : (over ? blueHover : grey), on ? (over ? onColour.brighter (0.2f) : onColour) : panel };
            // The drawing function and the flag are copied into the glyph, as both are gone by the
            // time it runs. The last argument selects the rounded box, which fills the wide button
            // where a circle would cover only its middle.
            add ("Icons/Track_" + name + "_" + state, 76, 42,
                 [draw, on] (juce::Graphics& g, Colour, float stroke) { draw (Pen { g, stroke }, on); }, look, false);
        }
    };

    // The text area is the whole unit square, so the letter is centred in the button. Its height
    // is 0.62 * 42, about 26 pixels.
    trackButton ("Solo", [] (const Pen& p, bool) { p.text ("S", { 0.0f, 0.0f, 1.0f, 1.0f }, 0.62f); }, yellow);
    trackButton ("Mute", [] (const Pen& p, bool) { p.text ("M", { 0.0f, 0.0f, 1.0f, 1.0f }, 0.62f); }, blue);
    trackButton ("Rec", [] (const Pen& p, bool on)
    {
        // When off, the dot is red whatever the hover state. When on, it keeps the white ink,
        // since the backdrop itself is red.
        if (! on)
            p.g.setColour (red);

        p.g.fillEllipse (0.3f, 0.3f, 0.4f, 0.4f);
    }, red);

    add ("Icons/Triangle_Down", 24, 24, withPen ([] (const Pen& p) { p.fill (triangle (0.2f, 0.32f, 0.8f, 0.32f, 0.5f, 0.72f)); }), { grey });
    add ("Icons/Triangle_Right", 24, 24, withPen ([] (const Pen& p) { p.fill (triangle (0.32f, 0.2f, 0.32f, 0.8f, 0.72f, 0.5f)); }), { grey });

    // File list panel.
    for (auto state : { "Normal", "Orver", "Down", "NormalOn", "OrverOn", "DownOn" })
    {
        // Matches "NormalOn", "OrverOn" and "DownOn", which turn the chevron round.
        auto on = juce::String (state).endsWith ("On");
        // In this tall picture the glyph sits in the middle 60 pixels while the backdrop fills the
        // full height. All "on" states share one colour; of the others, "Normal" is blue and the
        // remaining two use the hover blue.
        add ("Icons/FileList_Expand_" + juce::String (state), 60, 240, withPen ([on] (const Pen& p)
        {
            // A tab on the window's right edge: a chevron pointing the way the panel moves.
            if (on)
                p.polyline ({ { 0.42f, 0.36f }, { 0.58f, 0.5f }, { 0.42f, 0.64f } });
            else
                p.polyline ({ { 0.58f, 0.36f }, { 0.42f, 0.5f }, { 0.58f, 0.64f } });
        }), { white, on ? bluePressed : (juce::String (state) == "Normal" ? blue : blueHover) }, false);
    }

    add ("Icons/FileList_Play_Normal", 48, 48, withPen ([] (const Pen& p) { playTriangle (p); }), { grey });
    add ("Icons/FileList_Play_Over", 48, 48, withPen ([] (const Pen& p) { playTriangle (p); }), { blueHover });
    // Built once and copied into the file list's two pause pictures and the pad editor's one.
    auto pause = withPen ([] (const Pen& p)
    {
        Path bars;
        bars.addRoundedRectangle (0.3f, 0.24f, 0.14f, 0.52f, 0.03f);
        bars.addRoundedRectangle (0.56f, 0.24f, 0.14f, 0.52f, 0.03f);
        p.fill (bars);
    });
    add ("Icons/FileList_Pause_Normal", 48, 48, pause, { grey });
    add ("Icons/Filelist_Pause_Over", 48, 48, pause, { blueHover });
    add ("Icons/FileList_Delete_Normal", 48, 48, withPen (trashCan), { grey });
    add ("Icons/FileList_Delete_Over", 48, 48, withPen (trashCan), { blueHover });

    // Start screen, effect rack, sound pads: icon text buttons show them at half size.
    add ("Icons/Project_New", 48, 48, withPen ([] (const Pen& p)
    {
        // White ink with no backdrop: the picture itself stays transparent and shows only on a
        // button with a colour of its own.
        p.polyline ({ { 0.5f, 0.22f }, { 0.5f, 0.78f } });
        p.polyline ({ { 0.22f, 0.5f }, { 0.78f, 0.5f } });
    }), { white });
    add ("Icons/Project_Open", 48, 48, withPen (folderShape), { grey });
    // Two outlines, the second moved by 0.18 to the right and 0.12 down. It ends at 0.82 and 0.88,
    // still inside the square.
    add ("Icons/Project_Duplicate", 48, 48, withPen ([] (const Pen& p) { document (p, 0.18f, 0.14f); document (p, 0.36f, 0.26f); }), { grey });
    add ("Icons/Project_Import", 48, 48, withPen ([] (const Pen& p) { trayArrow (p, true); }), { grey });

    add ("Icons/Effect_Add", 48, 48, withPen ([] (const Pen& p)
    {
        p.polyline ({ { 0.5f, 0.26f }, { 0.5f, 0.74f } });
        p.polyline ({ { 0.26f, 0.5f }, { 0.74f, 0.5f } });
    }), { white });
    add ("Icons/Common_Delete", 48, 48, withPen ([] (const Pen& p) { p.polyline ({ { 0.26f, 0.5f }, { 0.74f, 0.5f } }); }), { grey });

    add ("Icons/PAD_Delete", 48, 48, withPen (trashCan), { grey });
    add ("Icons/PAD_Import", 48, 48, withPen ([] (const Pen& p) { trayArrow (p, true); }), { grey });
    add ("Icons/PAD_Export", 48, 48, withPen ([] (const Pen& p) { trayArrow (p, false); }), { grey });
    add ("Icons/PAD_WaveEdit", 48, 48, withPen ([] (const Pen& p)
    {
        waveform (p, 0.12f, 0.2f, 0.42f, 0.5f);
        // A closed outline lying on the diagonal, with its tip at the lower left next to the
        // waveform.
        p.polyline ({ { 0.56f, 0.82f }, { 0.6f, 0.68f }, { 0.84f, 0.44f }, { 0.9f, 0.5f }, { 0.66f, 0.74f } }, true);
    }), { white });
    add ("Icons/PAD_Edit_SkipBack", 48, 48, withPen ([] (const Pen& p)
    {
        p.polyline ({ { 0.3f, 0.28f }, { 0.3f, 0.72f } });
        p.fill (triangle (0.74f, 0.28f, 0.74f, 0.72f, 0.36f, 0.5f));
    }), { grey });
    add ("Icons/PAD_Edit_PLAY", 48, 48, withPen ([] (const Pen& p) { playTriangle (p); }), { grey });
    add ("Icons/PAD_Edit_Pause", 48, 48, pause, { grey });
    add ("Icons/PAD_Edit_Cut", 48, 48, withPen (scissors), { grey });
    add ("Icons/PAD_Edit_Undo", 48, 48, withPen ([] (const Pen& p)
    {
        // The same arc and head as the toolbar's undo; the points are repeated here, so a change
        // has to be made in both places.
        p.line (arcArrow (false));
        p.polyline ({ { 0.14f, 0.36f }, { 0.26f, 0.56f }, { 0.42f, 0.42f } });
    }), { grey });
    add ("Icons/PAD_Edit_Redo", 48, 48, withPen ([] (const Pen& p)
    {
        p.line (arcArrow (true));
        p.polyline ({ { 0.86f, 0.36f }, { 0.74f, 0.56f }, { 0.58f, 0.42f } });
    }), { grey });
    add ("Icons/PAD_Edit_Apply", 48, 48, withPen (check), { grey });

    add ("Icons/Check_White", 32, 32, withPen (check), { white });
    // A white disc with a blue ring, the same in every state, so the ink is ignored. The ring has
    // its own width of 0.14, about 2.2 pixels here, because the usual stroke would be only about 1
    // pixel at this size. Its outer edge lies at 0.12 - 0.07 = 0.05, so it is not cut off.
    add ("Icons/Clip_LevelAdjustHandle", 16, 16, [] (juce::Graphics& g, Colour, float)
    {
        g.setColour (white);
        g.fillEllipse (0.12f, 0.12f, 0.76f, 0.76f);
        g.setColour (blue);
        g.drawEllipse (0.12f, 0.12f, 0.76f, 0.76f, 0.14f);
    });

    // Draws in the order of adding, so if two entries had the same name the later one would
    // replace the earlier. A failure ends the program inside render, and the count below is
    // printed only after a complete run.
    for (auto& icon : icons)
        render (icon, folder);

    std::cout << "wrote " << icons.size() << " icons to " << folder.getFullPathName() << std::endl;
    return 0;
}
