/*
 * Defines the palette as inline constants, so that every source including it shares one object per
 * colour.
 */
#pragma once

#include "Color.hpp"
#include "DistrhoUtils.hpp"

START_NAMESPACE_DISTRHO

/**
    The editor's colours, defined once for the window and its widgets. All of
    them are opaque.
*/
namespace Theme
{
using DGL_NAMESPACE::Color;

// The two centre lines further down repeat this grey, so changing the grid alone makes them stand
// out from it.
inline const Color graphGridLine { 103, 98, 102 };
inline const Color graphGridShadowLine { 25, 24, 26 };
inline const Color graphGridHalfStepLine { 27, 27, 27 };
inline const Color graphDrawingAreaBackground { 40, 40, 47 };
inline const Color graphVerticalCentreLine { 103, 98, 102 };
inline const Color graphHorizontalCentreLine { 103, 98, 102 };
inline const Color unused1 { 255, 255, 255 };
inline const Color graphAlignmentLines { 200, 200, 200 };
// Line, dot and dot outline are all white, so the marker reads as one shape; the outline shows
// only once its colour differs from the fill.
inline const Color inputMarkerLine { 255, 255, 255 };
inline const Color inputMarkerDotFill { 255, 255, 255 };
inline const Color inputMarkerDotOutline { 255, 255, 255 };
inline const Color unused2 { 169, 29, 239 };
inline const Color unused3 { 255, 221, 76 };
inline const Color curve { 239, 61, 227 };
// A lighter pink than the curve, repeated by the focused tension handle's outline; change both to
// keep them matching.
inline const Color focusedTensionSegment { 255, 150, 255 };
// Start and end are equal, so a gradient between them comes out as flat grey until one is changed.
inline const Color curveFillGradientStart { 60, 60, 60 };
inline const Color curveFillGradientEnd { 60, 60, 60 };
inline const Color vertexFill { 255, 255, 255 };
// Fill and outline match those of an ordinary vertex, so these colours alone do not show the
// focus.
inline const Color focusedVertexFill { 255, 255, 255 };
inline const Color unused4 { 0, 0, 0 };
inline const Color vertexOutline { 0, 0, 0 };
inline const Color focusedVertexOutline { 0, 0, 0 };
inline const Color tensionHandleOutline { 228, 104, 181 };
inline const Color focusedTensionHandleOutline { 255, 150, 255 };
inline const Color editorBackground { 42, 44, 47 };
inline const Color graphBackground { 33, 32, 39 };
inline const Color graphTopEdgeLine { 0, 0, 0 };
inline const Color graphBorder { 100, 100, 100 };
inline const Color menuBorder { 10, 10, 10 };

/** The curve editor's "In" and "Out" legend. */
inline const Color graphLegend { 255, 255, 255 };
} // namespace Theme

END_NAMESPACE_DISTRHO
