// Offline tool: writes the optical processors' background picture.
//
//   make_brick_texture <output file> [--preview <png file>]
//
// scripts/assets/schematics-and-images.sh runs it on
// thrum/resources/images/blue-brick-wall-texture.jpeg. The picture is drawn
// from the fixed seed in BrickTexture.h, so every run writes the same bytes.
// --preview also writes the decoded JPEG as PNG, with the picture as the
// editor shows it at zoom 1 (260 x 170) in its top-left corner, for looking
// at it.

#include "../BrickTexture.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2 && ! (argc == 4 && std::string (argv[2]) == "--preview"))
    {
        std::cerr << "usage: make_brick_texture <output file> [--preview <png file>]\n";
        return 2;
    }

    const auto jpeg = texture::makeBrickWallJpeg();
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (jpeg.isEmpty() || ! file.replaceWithData (jpeg.getData(), jpeg.getSize()))
    {
        std::cerr << "make_brick_texture: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    if (argc == 4)
    {
        auto decoded = juce::ImageFileFormat::loadFrom (jpeg.getData(), jpeg.getSize());
        {
            juce::Graphics g (decoded);
            g.drawImage (decoded.createCopy(), 0, 0, 260, 170, 0, 0, decoded.getWidth(), decoded.getHeight());
        }
        const auto preview = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);
        preview.deleteFile();
        juce::FileOutputStream stream (preview);
        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (decoded, stream))
        {
            std::cerr << "make_brick_texture: cannot write " << preview.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
