// Renders the pictures of Marrow's editor into a folder:
//
//   marrow_render_editor_art <output folder>
//
// background_on.jpg and background_on_blue.jpg (500 x 650, the panel with a
// warm or a blue glow behind the drive knob), big_knob.png (190 x 19000) and
// small_knob.png (62 x 6200), film strips of 100 square frames from the
// minimum (top) to the maximum (bottom) over a 270 degree sweep, and
// cab_switch_on.png / cab_switch_off.png (53 x 39). Everything is drawn from
// shapes and gradients; nothing random is used, so a run always gives the same
// pictures for the same fonts.

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// Position goes from 0 to 1 in numFrames - 1 steps, so both ends of the sweep get a frame of their
// own.
constexpr int numFrames = 100;
// 1.5 pi is 270 degrees. Ticks and pointers both start half a sweep left of straight up, so they
// run from -135 to +135 degrees and line up with each other.
constexpr float sweepRadians = juce::MathConstants<float>::pi * 1.5f;

// Where the editor places its controls (x, y, width, height).
const juce::Rectangle<float> bassBounds { 113, 131, 62, 62 };
const juce::Rectangle<float> midBounds { 227, 131, 62, 62 };
const juce::Rectangle<float> trebleBounds { 340, 131, 62, 62 };
const juce::Rectangle<float> levelBounds { 340, 225, 62, 62 };
const juce::Rectangle<float> cabBounds { 115, 233, 53, 39 };
// Its square overlaps levelBounds (x 340 to 358, y 242 to 287), which is why the drive ticks are
// drawn with a region to keep clear.
const juce::Rectangle<float> driveBounds { 168, 242, 190, 190 };

const juce::Colour textColour { 0xffd9d6cf };

// Encodes one picture into a fresh file and reports the outcome on the console. False means the
// file could not be opened or the encoder failed.
bool writeImage (const juce::Image& image, const juce::File& file, juce::ImageFileFormat& format)
{
    // FileOutputStream appends to an existing file, so without this a second run would leave the
    // new picture behind the old bytes.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (! stream.openedOk() || ! format.writeImageToStream (image, stream))
    {
        std::cerr << "could not write " << file.getFullPathName() << '\n';
        return false;
    }
    std::cout << "wrote " << file.getFullPathName() << '\n';
    return true;
}

// The extra kerning is a proportion of the font height. A caller that applies
// withExtraKerningFactor again replaces the 0.12 rather than adding to it.
juce::Font labelFont (float height)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::bold).withExtraKerningFactor (0.12f);
}

/** Scale marks around a knob: eleven ticks over the sweep, leaving out those under another control. */
void drawTicks (juce::Graphics& g, juce::Rectangle<float> knob, float innerGap, float length, juce::Rectangle<float> keepClear = {})
{
    const auto centre = knob.getCentre();
    // For a 62 pixel knob with a gap of 3 the ticks start 31 + 3 = 34 pixels from the centre, and
    // with a length of 5 they end at 39.
    const auto radius = knob.getWidth() * 0.5f + innerGap;
    g.setColour (textColour.withAlpha (0.55f));
    for (int t = 0; t <= 10; ++t)
    {
        const auto angle = -sweepRadians * 0.5f + sweepRadians * (float) t / 10.0f;
        // Angle 0 points straight up and grows clockwise: y runs downwards in the picture, hence
        // the minus on the cosine.
        const auto direction = juce::Point<float> (std::sin (angle), -std::cos (angle));
        const juce::Line<float> tick { centre + direction * radius, centre + direction * (radius + length) };
        // Only the outer end is tested. For the drive knob this drops t = 7 (54 degrees), whose
        // end near (349, 275) lies within the level knob's widened square. The default empty
        // rectangle grows to just 8 x 8 pixels around the picture's origin, far from the knobs'
        // ticks.
        if (keepClear.expanded (4.0f).contains (tick.getEnd()))
            continue;
        // The two ends and the middle of the sweep (t = 0, 5 and 10) get the heavier line.
        g.drawLine (tick, t % 5 == 0 ? 2.0f : 1.2f);
    }
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> above, float height)
{
    g.setColour (textColour);
    g.setFont (labelFont (height));
    // The box is height + 4 tall and moves up by height + 10, so it ends 6 pixels above the
    // control. The 30 pixels added on each side leave room for words wider than the control.
    g.drawText (text, above.withHeight (height + 4.0f).translated (0.0f, -(height + 10.0f)).expanded (30.0f, 0.0f),
                juce::Justification::centred, false);
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre)
{
    const auto r = 6.0f;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8d8f94), centre.x - r, centre.y - r,
                                             juce::Colour (0xff2c2d31), centre.x + r, centre.y + r, false));
    g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colour (0xff16171a));
    g.drawLine (centre.x - r * 0.7f, centre.y + r * 0.25f, centre.x + r * 0.7f, centre.y - r * 0.25f, 1.6f);
}

// Paints back to front, so the order of the steps matters: the halo must come after the base
// gradient and before the ticks and labels. The glow colour affects only the halo and the small
// line under the name.
juce::Image renderBackground (juce::Colour glow)
{
    juce::Image image (juce::Image::RGB, 500, 650, true);
    juce::Graphics g (image);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff23252b), 0.0f, 0.0f, juce::Colour (0xff0e0f12), 0.0f, 650.0f, false));
    // Without an argument, fillAll uses the current fill, here the gradient set just above.
    g.fillAll();

    // The strip behind the model list and the load button.
    g.setColour (juce::Colour (0xff111215));
    g.fillRect (0.0f, 0.0f, 500.0f, 84.0f);
    g.setColour (juce::Colour (0xff3a3d44));
    g.fillRect (0.0f, 84.0f, 500.0f, 1.5f);

    // The glow behind the drive knob tells which kind of model runs.
    const auto centre = driveBounds.getCentre();
    // The gradient reaches zero alpha 190 pixels from the centre, which is also the radius of the
    // ellipse filled below (95 + 95), so the halo ends without a visible rim. Change both
    // together.
    juce::ColourGradient halo (glow.withAlpha (0.55f), centre.x, centre.y, glow.withAlpha (0.0f), centre.x + 190.0f, centre.y, true);
    // A straight fade would still have about 0.30 alpha at this point. The lower stop makes the
    // glow drop faster near the knob and trail off slowly outside it.
    halo.addColour (0.45, glow.withAlpha (0.22f));
    g.setGradientFill (halo);
    g.fillEllipse (driveBounds.expanded (95.0f));

    drawTicks (g, bassBounds, 3.0f, 5.0f);
    drawTicks (g, midBounds, 3.0f, 5.0f);
    drawTicks (g, trebleBounds, 3.0f, 5.0f);
    drawTicks (g, levelBounds, 3.0f, 5.0f);
    drawTicks (g, driveBounds, 2.0f, 9.0f, levelBounds);

    drawLabel (g, "BASS", bassBounds, 13.0f);
    drawLabel (g, "MID", midBounds, 13.0f);
    drawLabel (g, "TREBLE", trebleBounds, 13.0f);
    drawLabel (g, "LEVEL", levelBounds, 13.0f);
    drawLabel (g, "CAB", cabBounds, 13.0f);

    g.setColour (textColour);
    g.setFont (labelFont (18.0f));
    g.drawText ("DRIVE", driveBounds.withY (driveBounds.getBottom() + 12.0f).withHeight (22.0f), juce::Justification::centred, false);

    g.setFont (labelFont (46.0f).withExtraKerningFactor (0.3f));
    g.drawText ("MARROW", juce::Rectangle<float> (0.0f, 510.0f, 500.0f, 56.0f), juce::Justification::centred, false);
    g.setColour (glow.interpolatedWith (textColour, 0.35f));
    g.setFont (labelFont (12.0f).withExtraKerningFactor (0.4f));
    g.drawText ("NEURAL AMP PLAYER", juce::Rectangle<float> (0.0f, 566.0f, 500.0f, 18.0f), juce::Justification::centred, false);

    for (auto p : { juce::Point<float> (16, 100), juce::Point<float> (484, 100), juce::Point<float> (16, 634), juce::Point<float> (484, 634) })
        drawScrew (g, p);

    return image;
}

/** One knob at the given position (0 = minimum, 1 = maximum) into a size x size square. */
void drawKnob (juce::Graphics& g, juce::Rectangle<float> square, float position)
{
    const auto size = square.getWidth();
    const auto centre = square.getCentre();
    // Sizes are fractions of the square, so both strips share one design: the body takes 88% of
    // the width and the cap 70%, which is 133 pixels of 190 or 43.4 of 62.
    const auto body = square.reduced (size * 0.06f);
    const auto angle = -sweepRadians * 0.5f + sweepRadians * position;

    g.setColour (juce::Colour (0xff17181b));
    g.fillEllipse (body);

    const auto cap = body.reduced (size * 0.09f);
    // Flat fills keep the 100-frame strips small.
    g.setColour (juce::Colour (0xff3a3c42));
    g.fillEllipse (cap);
    g.setColour (juce::Colour (0xff50535a));
    // The shift of 3% up and left is smaller than the 8% inset, so the lighter face stays inside
    // the cap.
    g.fillEllipse (cap.reduced (cap.getWidth() * 0.08f).translated (-cap.getWidth() * 0.03f, -cap.getWidth() * 0.03f));
    g.setColour (juce::Colour (0xff0b0b0d));
    // The small knob would get a line of only 0.74 pixels, so the minimum of 1 applies there; the
    // big one gets 2.28.
    g.drawEllipse (cap, juce::jmax (1.0f, size * 0.012f));

    const auto direction = juce::Point<float> (std::sin (angle), -std::cos (angle));
    // The pointer stops at 92% of the cap's radius, short of the outline.
    const auto outer = cap.getWidth() * 0.5f * 0.92f;
    g.setColour (juce::Colour (0xfff2efe8));
    g.drawLine ({ centre + direction * (outer * 0.35f), centre + direction * outer }, juce::jmax (2.0f, size * 0.045f));
}

juce::Image renderFilmStrip (int size)
{
    // Cleared to transparent, so the corners around each round knob let the background show
    // through.
    juce::Image strip (juce::Image::ARGB, size, size * numFrames, true);
    juce::Graphics g (strip);
    for (int frame = 0; frame < numFrames; ++frame)
        drawKnob (g, juce::Rectangle<float> (0.0f, (float) (frame * size), (float) size, (float) size),
                  (float) frame / (float) (numFrames - 1));
    return strip;
}

juce::Image renderCabSwitch (bool on)
{
    juce::Image image (juce::Image::ARGB, 53, 39, true);
    juce::Graphics g (image);

    // The 1 pixel inset leaves room for the outer half of the 1.2 pixel outline.
    const juce::Rectangle<float> plate (1.0f, 1.0f, 51.0f, 37.0f);
    g.setColour (juce::Colour (0xff101114));
    g.fillRoundedRectangle (plate, 6.0f);
    g.setColour (juce::Colour (0xff3b3e45));
    g.drawRoundedRectangle (plate, 6.0f, 1.2f);

    // The lamp: lit while the cabinet is on.
    const juce::Rectangle<float> lamp (8.0f, 14.5f, 10.0f, 10.0f);
    if (on)
    {
        // The translucent ring goes down first; the lamp itself is filled after the branch with
        // whichever colour was set last.
        g.setColour (juce::Colour (0x66ff3b2a));
        g.fillEllipse (lamp.expanded (3.0f));
        g.setColour (juce::Colour (0xffff5a3c));
    }
    else
    {
        g.setColour (juce::Colour (0xff3a1a17));
    }
    g.fillEllipse (lamp);

    // The toggle bat: up when on, down when off.
    const juce::Rectangle<float> bushing (27.0f, 12.0f, 15.0f, 15.0f);
    g.setColour (juce::Colour (0xff6d7077));
    g.fillEllipse (bushing);
    const auto pivot = bushing.getCentre();
    // From the pivot at y = 19.5 the tip lands at 9.5 or 29.5, and its 3.5 pixel knob still fits
    // on the plate.
    const auto tip = pivot + juce::Point<float> (0.0f, on ? -10.0f : 10.0f);
    g.setColour (juce::Colour (0xffd7d9de));
    g.drawLine ({ pivot, tip }, 5.0f);
    g.fillEllipse (tip.x - 3.5f, tip.y - 3.5f, 7.0f, 7.0f);
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: marrow_render_editor_art <output folder>\n";
        return 2;
    }

    // Keeps JUCE initialised until main returns; declared first, so it outlives the image formats
    // and pictures below.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // A relative argument is resolved against the working directory, while an absolute path is
    // taken as it is.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // The result is not checked here: if the folder cannot be made, the first writeImage fails and
    // reports it.
    folder.createDirectory();

    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.88f);
    juce::PNGImageFormat png;

    // Each picture is rendered only when its turn comes, and the first failure skips the rest.
    // Files written before it stay in the folder.
    const bool ok = writeImage (renderBackground (juce::Colour (0xffff8a2a)), folder.getChildFile ("background_on.jpg"), jpeg)
                    && writeImage (renderBackground (juce::Colour (0xff2a9dff)), folder.getChildFile ("background_on_blue.jpg"), jpeg)
                    && writeImage (renderFilmStrip (190), folder.getChildFile ("big_knob.png"), png)
                    && writeImage (renderFilmStrip (62), folder.getChildFile ("small_knob.png"), png)
                    && writeImage (renderCabSwitch (true), folder.getChildFile ("cab_switch_on.png"), png)
                    && writeImage (renderCabSwitch (false), folder.getChildFile ("cab_switch_off.png"), png);
    return ok ? 0 : 1;
}
