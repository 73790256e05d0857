/*
 * Sets up a control's antialiased context and its size; the scale factor is read once, at
 * construction.
 */
#include <tallow/Widgets/src/MartenWidget.hpp>

#include "Window.hpp"

START_NAMESPACE_DISTRHO

MartenWidget::MartenWidget (Widget* parent, const Size<uint>& size)
    : NanoSubWidget (parent, NanoVG::CREATE_ANTIALIAS),
      scaleFactor (getWindow().getScaleFactor())
{
    setSize (size);
}

uint MartenWidget::windowHeight() const noexcept
{
    return getWindow().getHeight();
}

END_NAMESPACE_DISTRHO
