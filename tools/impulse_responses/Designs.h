#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ferrox::irdesign
{
/** One finished impulse-response file and where it belongs. */
struct DesignedFile
{
    enum class Plugin
    {
        thrum,  // thrum/resources/impulse_responses
        marrow, // marrow/resources
    };

    Plugin plugin;
    std::string fileName;
    std::uint32_t seed;
    std::vector<std::uint8_t> bytes;
};

/**
    Designs every impulse response the plug-ins ship: Thrum's four cabinets
    and ten lo-fi speakers, microphone and circuits, and Marrow's built-in
    cabinet. The result depends on nothing but the designs and their seeds.
*/
std::vector<DesignedFile> designAllResponses();
} // namespace ferrox::irdesign
