/*
 * Paints the grip's five slanting lines and passes each size worked out during a drag on to the
 * callback.
 */
#include <tallow/Widgets/src/ResizeHandle.hpp>

START_NAMESPACE_DISTRHO

ResizeHandle::ResizeHandle (Widget* parent, const Size<uint>& size)
    : ControlWidget (parent, size)
{
}

void ResizeHandle::handleMoved (int width, int height)
{
    callback->onResizeHandleMoved (width, height);
}

void ResizeHandle::draw()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto s = static_cast<float> (scaleFactor);

    beginPath();
    strokeColor (Color (176, 176, 176));
    strokeWidth (s);
    moveTo (0.0f, h);
    lineTo (w, 0.0f);
    // Each line starts 5 * s further right. With w = 16 and s = 1 the one starting at 10 heads for
    // x = 26, so only its lower part lies within the widget.
    for (int i = 1; i <= 4; ++i)
    {
        const float x = 5.0f * s * static_cast<float> (i);
        moveTo (x, h);
        lineTo (x + w, 0.0f);
    }
    stroke();
}

END_NAMESPACE_DISTRHO
