/*
 * Serialises a render in memory as one NumPy array, header first and samples after, then writes
 * that buffer to disk in one call.
 */
#include "NpyFile.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace ferrox::training
{
std::string npyBytes (const Render& render)
{
    std::string header = "{'descr': '<f4', 'fortran_order': False, 'shape': (" + std::to_string (render.numFrames) + ", "
                         + std::to_string (render.numColumns) + "), }";
    // Magic, version, header length, then the header padded with blanks to a multiple of 64 bytes, ending in a newline.
    const auto unpadded = 10 + header.size() + 1;
    // The outer modulo adds nothing when the size already fits. Shape (48000, 3) gives 63
    // characters, so 74 unpadded bytes take 54 blanks to reach 128.
    header.append ((64 - unpadded % 64) % 64, ' ');
    header.push_back ('\n');

    // The explicit length keeps the trailing zero byte, where a plain literal would end.
    std::string bytes ("\x93NUMPY\x01\x00", 8);
    bytes.push_back ((char) (header.size() & 0xff));
    bytes.push_back ((char) ((header.size() >> 8) & 0xff));
    bytes += header;

    const auto dataStart = bytes.size();
    bytes.resize (dataStart + render.data.size() * 4);
    for (size_t i = 0; i < render.data.size(); ++i)
    {
        std::uint32_t word;
        std::memcpy (&word, &render.data[i], 4);
        // Shifting puts the low byte first whatever the host's byte order: 1.0f (0x3F800000)
        // becomes 00 00 80 3F.
        for (int b = 0; b < 4; ++b)
            bytes[dataStart + i * 4 + (size_t) b] = (char) ((word >> (8 * b)) & 0xff);
    }
    return bytes;
}

void writeNpy (const Render& render, const std::string& path)
{
    const auto bytes = npyBytes (render);
    // Binary mode stops newline translation from altering bytes equal to 0x0A.
    std::ofstream file (path, std::ios::binary);
    if (! file || ! file.write (bytes.data(), (std::streamsize) bytes.size()))
        throw std::runtime_error ("cannot write \"" + path + "\"");
}
} // namespace ferrox::training
