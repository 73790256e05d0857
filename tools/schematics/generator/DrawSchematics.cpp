// Offline tool: draws the netlist viewer's schematics into a folder.
//
//   draw_schematics <output folder> [--preview <folder>]
//
// Writes one SVG per circuit (scripts/assets/schematics-and-images.sh runs it
// on thrum/resources/schematics). The element tables come from the
// processors in the registry, or from the generator's pending tables for
// circuits not built yet; a drawing that misses a netlist label, or whose
// labels collide, stops the run with the reason. --preview also renders each
// drawing at twice its size into PNG files, for looking at a layout.

#include "../Circuits.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
bool renderPreview (const std::string& svgPath, const juce::File& folder)
{
    const juce::File svgFile (svgPath);
    auto drawable = juce::Drawable::createFromImageFile (svgFile);
    if (drawable == nullptr)
        return false;

    const auto bounds = drawable->getDrawableBounds();
    juce::Image image (juce::Image::RGB, (int) bounds.getWidth() * 2, (int) bounds.getHeight() * 2, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
    const auto file = folder.getChildFile (svgFile.getFileNameWithoutExtension() + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 && ! (argc == 4 && std::string (argv[2]) == "--preview"))
    {
        std::cerr << "usage: draw_schematics <output folder> [--preview <folder>]\n";
        return 2;
    }

    // The processors that hold the netlists are created through the registry, which needs JUCE running.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::cerr << "draw_schematics: cannot make " << folder.getFullPathName() << "\n";
        return 1;
    }

    try
    {
        const auto written = schematic::writeSchematics (folder.getFullPathName().toStdString());
        if (argc == 4)
        {
            const auto previews = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);
            previews.createDirectory();
            for (const auto& path : written)
                if (! renderPreview (path, previews))
                    std::cerr << "draw_schematics: no preview of " << path << "\n";
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << "draw_schematics: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
