/*
 * Registers two embedded typefaces in a NanoVG context through one shared helper.
 */
#include <tallow/Widgets/src/Fonts.hpp>

#include "TallowFonts.h"

START_NAMESPACE_DISTRHO

namespace Fonts
{
namespace
{
NanoVG::FontId registerFont (NanoVG& context, const char* name, const char* data, int size)
{
    // A name already known to this context gives back its id, so repeated calls add no duplicate;
    // a negative id means it is new.
    const auto existing = context.findFont (name);
    if (existing >= 0)
        return existing;

    return context.createFontFromMemory (name, reinterpret_cast<const uchar*> (data), static_cast<uint> (size), false);
}
} // namespace

NanoVG::FontId registerBold (NanoVG& context)
{
    return registerFont (context, boldName, TallowFonts::RobotoBold_ttf, TallowFonts::RobotoBold_ttfSize);
}

NanoVG::FontId registerItalic (NanoVG& context)
{
    return registerFont (context, italicName, TallowFonts::RobotoItalic_ttf, TallowFonts::RobotoItalic_ttfSize);
}
} // namespace Fonts

END_NAMESPACE_DISTRHO
