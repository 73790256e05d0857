#include <tools/textures/BrickTexture.h>

#include <gtest/gtest.h>

namespace
{
const juce::File committedFile { FERROX_BRICK_TEXTURE_FILE };

struct Rgb
{
    double x, y, z; // red, green, blue
};

/** Mean red, green and blue of a band of rows, each in 0 to 1. */
Rgb meanColour (const juce::Image& image, int firstRow, int numRows)
{
    double r = 0, g = 0, b = 0;
    for (int y = firstRow; y < firstRow + numRows; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            r += c.getFloatRed();
            g += c.getFloatGreen();
            b += c.getFloatBlue();
        }
    const auto n = (double) image.getWidth() * numRows;
    return { r / n, g / n, b / n };
}
} // namespace

TEST (BrickTexture, RerunningTheGeneratorReproducesTheCommittedPicture)
{
    juce::MemoryBlock committed;
    ASSERT_TRUE (committedFile.loadFileAsData (committed)) << committedFile.getFullPathName();
    EXPECT_TRUE (texture::makeBrickWallJpeg() == committed) << "the committed picture differs from what the generator writes";
}

TEST (BrickTexture, CommittedPictureIsADarkBlueWallOfTheEditorsShape)
{
    const auto image = juce::ImageFileFormat::loadFrom (committedFile);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), texture::BrickWall::width);
    EXPECT_EQ (image.getHeight(), texture::BrickWall::height);
    EXPECT_EQ (image.getWidth() * 17, image.getHeight() * 26) << "the editor's face less its margins is 26 : 17";

    // Dark and blue, so that the editor's white texts read on it.
    const auto whole = meanColour (image, 0, image.getHeight());
    EXPECT_GT (whole.z, whole.x * 1.3);
    EXPECT_GT (whole.z, whole.y);
    EXPECT_LT (0.2126 * whole.x + 0.7152 * whole.y + 0.0722 * whole.z, 0.25);

    // Courses of bricks: the mortar joint at the top of each course is darker than the brick faces below it.
    for (const auto course : { 0, 5, 10 })
    {
        const auto joint = meanColour (image, course * 42 + 2, 3);
        const auto bricks = meanColour (image, course * 42 + 20, 3);
        EXPECT_LT (joint.z, bricks.z * 0.7) << "course " << course;
    }
}

TEST (BrickTexture, TheSeedAloneDecidesThePicture)
{
    const auto a = texture::drawBrickWall (120, 90, 7);
    const auto b = texture::drawBrickWall (120, 90, 7);
    const auto c = texture::drawBrickWall (120, 90, 8);
    int differences = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
        {
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y));
            differences += a.getPixelAt (x, y) != c.getPixelAt (x, y) ? 1 : 0;
        }
    EXPECT_GT (differences, 120 * 90 / 2);
}
