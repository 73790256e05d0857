// Offline tool: renders an SVG drawing into a square PNG with transparency.
//
//   render_icon <drawing.svg> <out.png> <size in pixels>
//
// Used for the editor's PNG button images, whose drawings are kept beside
// them (thrum/resources/icons/sources); not part of the build.

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: render_icon <drawing.svg> <out.png> <size>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File input (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const auto size = juce::String (argv[3]).getIntValue();

    auto drawable = juce::Drawable::createFromSVGFile (input);
    if (drawable == nullptr || size <= 0)
    {
        std::cerr << "cannot read " << input.getFullPathName() << "\n";
        return 1;
    }

    juce::Image image (juce::Image::ARGB, size, size, true);
    {
        juce::Graphics g (image);
        drawable->drawWithin (g, juce::Rectangle<float> ((float) size, (float) size), juce::RectanglePlacement::centred, 1.0f);
    }

    output.deleteFile();
    juce::FileOutputStream stream (output);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
