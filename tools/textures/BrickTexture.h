#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace texture
{
/**
    The background picture of the optical processors' editors: a dark blue
    brick wall, drawn from a seed. The editor stretches it over its whole
    face less a 5-pixel margin, 260 x 170 at zoom 1 and 476 x 314 at the
    largest zoom, so the picture has that shape (26 : 17) and enough pixels
    for the largest zoom on a display of twice the density. It is dark, so
    that the white title and knob texts drawn over it stay readable.
*/
struct BrickWall
{
    static constexpr int width = 936;
    static constexpr int height = 612;
    static constexpr std::uint64_t seed = 0x6272696b77616c6cull; // "brikwall"
    static constexpr float jpegQuality = 0.85f;
};

/**
    Draws the wall: bricks in running bond, each with a colour of its own
    around dark blue, a grainy surface, bevelled edges and a little chipping,
    in recessed mortar. Every value comes from a hash of the seed and the
    position, so the same seed and size always give the same pixels.
*/
juce::Image drawBrickWall (int width, int height, std::uint64_t seed);

/** The picture as a baseline JPEG file of the given quality (0 to 1). */
juce::MemoryBlock encodeJpeg (const juce::Image& image, float quality);

/** The file the product embeds: the wall of BrickWall's size and seed, as JPEG. */
juce::MemoryBlock makeBrickWallJpeg();
} // namespace texture
