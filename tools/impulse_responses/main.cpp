// Designs the impulse responses the plug-ins ship and writes them:
//
//   design_impulse_responses <Thrum's IR folder> <Marrow's resource folder>
//
// Thrum's fourteen cabinet and lo-fi responses go to the first folder under
// their choice names ("Cassette Speaker.wav"), Marrow's cabinet to the second
// as default_ir.wav. Every run writes the same bytes.

#include "Designs.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <string>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: design_impulse_responses <thrum IR folder> <marrow resource folder>\n";
        return 2;
    }

    try
    {
        using Plugin = ferrox::irdesign::DesignedFile::Plugin;
        for (const auto& file : ferrox::irdesign::designAllResponses())
        {
            const auto path = std::string (file.plugin == Plugin::thrum ? argv[1] : argv[2]) + "/" + file.fileName;
            std::ofstream out (path, std::ios::binary | std::ios::trunc);
            out.write (reinterpret_cast<const char*> (file.bytes.data()), (std::streamsize) file.bytes.size());
            out.close();
            if (! out)
            {
                std::cerr << "could not write " << path << '\n';
                return 1;
            }
            std::cout << "wrote " << file.bytes.size() << " bytes to " << path << " (seed " << file.seed << ")\n";
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << "design_impulse_responses: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
