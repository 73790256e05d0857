#pragma once

#include "NanoVG.hpp"

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::NanoVG;

/**
    The two typefaces the program carries, registered into a widget's own
    NanoVG context under the names the controls select them by. The data is
    embedded at build time and never freed by the context.
*/
namespace Fonts
{
constexpr const char* boldName = "chivo_bold";
constexpr const char* italicName = "chivo_italic";

/** The bold face of the labels and the oversampling wheel. */
NanoVG::FontId registerBold (NanoVG& context);
/** The italic face of the curve editor's legend. */
NanoVG::FontId registerItalic (NanoVG& context);
} // namespace Fonts

END_NAMESPACE_DISTRHO
