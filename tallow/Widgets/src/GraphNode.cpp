/*
 * Implements the two kinds of draggable handle: vertices, and tension handles whose place is
 * derived from a vertex and its right neighbour. The editor passes the press to the handle that
 * was hit, then the motion, then the release, and motion has an effect only while the handle is
 * grabbed. A drag step writes to the editor's curve, sends the whole state and requests a redraw.
 * Positions are graph-space pixels with y upward, so they are divided by the widget size before
 * they reach the curve.
 */
#include <tallow/Widgets/src/GraphNode.hpp>
#include <tallow/Utils/src/Mathf.hpp>
#include <tallow/Widgets/src/GraphEditor.hpp>
#include <tallow/Widgets/src/Theme.hpp>

#include <algorithm>

START_NAMESPACE_DISTRHO

namespace
{
constexpr float vertexRadius = 7.0f;
// Slightly larger than either drawn radius, so a click just outside the outline still hits.
constexpr float hitRadius = 8.0f;
constexpr float tensionHandleRadius = 4.5f;
constexpr float outlineWidth = 2.0f;
constexpr float tensionPixelsPerUnit = 4.0f;
} // namespace

GraphNode::GraphNode (GraphEditor* parentEditor) noexcept
    : parent (parentEditor),
      scaleFactor (parentEditor->getScaleFactor())
{
}

// ---------------------------------------------------------------------------

GraphTensionHandle::GraphTensionHandle (GraphEditor* parentEditor, GraphVertex* ownVertex) noexcept
    : GraphNode (parentEditor),
      vertex (ownVertex)
{
}

float GraphTensionHandle::getX() const
{
    const auto* next = vertex->getNextVertex();
    // Midway between the two handles, so 100 and 200 give 150. The last vertex starts no segment,
    // and its own position is returned instead.
    return next == nullptr ? vertex->getX() : (vertex->getX() + next->getX()) / 2.0f;
}

float GraphTensionHandle::getY() const
{
    const auto* next = vertex->getNextVertex();
    if (next == nullptr)
        return vertex->getY();

    const float height = parent->getHeight();
    auto& curveVertex = parent->getLineEditor().vertexAt (vertex->getIndex());
    // The segment is evaluated at its midpoint on a horizontal span of 0 to 1, with the end
    // heights as fractions of the view, and the result is scaled back to pixels. It uses the
    // handles' displayed positions, so the handle follows warping.
    return height * Graph::segmentValue (0.5f, curveVertex.getTension(), curveVertex.getType(),
                                         0.0f, vertex->getY() / height, 1.0f, next->getY() / height);
}

bool GraphTensionHandle::contains (const Point<int>& point)
{
    if (vertex->getNextVertex() == nullptr)
        return false;

    return Mathf::pointInCircle (static_cast<int> (getX()), static_cast<int> (getY()),
                                 hitRadius * static_cast<float> (scaleFactor), point.getX(), point.getY());
}

void GraphTensionHandle::render (NanoVG& context)
{
    if (vertex->getNextVertex() == nullptr)
        return;

    const auto s = static_cast<float> (scaleFactor);
    context.beginPath();
    context.strokeWidth (outlineWidth * s);
    context.strokeColor (parent->getFocusedElement() == this ? Theme::focusedTensionHandleOutline : Theme::tensionHandleOutline);
    context.circle (getX(), getY(), tensionHandleRadius * s);
    context.stroke();
}

bool GraphTensionHandle::onMouse (const Widget::MouseEvent& event)
{
    grabbed = event.press;
    // Motion is measured from here; a stale position would make the tension jump on the first drag
    // step.
    if (event.press)
        lastPosition = parent->projectCursorPos (event.pos);
    parent->repaint();
    return true;
}

bool GraphTensionHandle::onMotion (const Widget::MotionEvent& event)
{
    if (! grabbed)
        return true;

    const auto* next = vertex->getNextVertex();
    if (next == nullptr)
        return true;

    const auto position = parent->projectCursorPos (event.pos);
    // Positive when the cursor moves down, as y points upward. On a rising segment at scale 1, 8
    // pixels down add 8 / 4 = 2 to the tension; on a falling one they subtract 2.
    auto difference = static_cast<float> (lastPosition.getY() - position.getY());

    // Dragging the same way straightens a rising and a falling segment alike.
    if (vertex->getY() > next->getY())
        difference = -difference;

    auto& curveVertex = parent->getLineEditor().vertexAt (vertex->getIndex());
    const float tension = std::clamp (curveVertex.getTension() + difference / (tensionPixelsPerUnit * static_cast<float> (scaleFactor)),
                                      -100.0f, 100.0f);
    // Each step is relative to the previous one, so the position moves on even when the tension is
    // held at a limit.
    lastPosition = position;
    curveVertex.setTension (tension);
    parent->sendState();
    parent->repaint();
    return true;
}

// ---------------------------------------------------------------------------

GraphVertex::GraphVertex (GraphEditor* parentEditor, GraphVertexType vertexType) noexcept
    : GraphNode (parentEditor),
      tensionHandle (parentEditor, this),
      surface (0, 0, vertexRadius * static_cast<float> (parentEditor->getScaleFactor())),
      type (vertexType)
{
}

void GraphVertex::setPosition (int x, int y) noexcept
{
    surface.setPos (x, y);
}

void GraphVertex::reset() noexcept
{
    surface = Circle<int> (0, 0, vertexRadius * static_cast<float> (scaleFactor));
    grabbed = false;
    type = GraphVertexType::Middle;
}

GraphVertex* GraphVertex::getPreviousVertex() const noexcept
{
    return index > 0 ? parent->getVertex (index - 1) : nullptr;
}

GraphVertex* GraphVertex::getNextVertex() const noexcept
{
    // The curve's count decides where the row ends, so the last vertex has no next handle.
    return index + 1 < parent->getVertexCount() ? parent->getVertex (index + 1) : nullptr;
}

bool GraphVertex::contains (const Point<int>& point)
{
    return Mathf::pointInCircle (surface.getX(), surface.getY(), hitRadius * static_cast<float> (scaleFactor),
                                 point.getX(), point.getY());
}

void GraphVertex::render (NanoVG& context)
{
    const bool focused = parent->getFocusedElement() == this;
    context.beginPath();
    context.strokeWidth (outlineWidth * static_cast<float> (scaleFactor));
    context.fillColor (focused ? Theme::focusedVertexFill : Theme::vertexFill);
    context.strokeColor (focused ? Theme::focusedVertexOutline : Theme::vertexOutline);
    context.circle (getX(), getY(), surface.getSize());
    context.fill();
    context.stroke();
}

bool GraphVertex::onMouse (const Widget::MouseEvent& event)
{
    if (event.press)
    {
        const int64_t now = parent->getClock().nowNanoseconds();
        // Both presses must use the same button and be less than 250 ms apart: 200 ms counts,
        // exactly 250 does not.
        const bool doubleClick = static_cast<int> (event.button) == lastClickButton
                              && now - lastClickTime < GraphEditor::doubleClickNanoseconds;

        if (doubleClick)
        {
            lastClickTime = now;
            // Forgetting the button keeps a third quick press from pairing with the second; it
            // starts a new pair.
            lastClickButton = -1;

            if (type == GraphVertexType::Middle)
            {
                parent->removeVertex (index);
                // Returns before grabbed is set, because removeVertex has just reset this handle
                // and put it back in the pool.
                return true;
            }
        }
        else
        {
            lastClickTime = now;
            lastClickButton = static_cast<int> (event.button);
        }
    }

    grabbed = event.press;
    parent->repaint();
    return true;
}

bool GraphVertex::onMotion (const Widget::MotionEvent& event)
{
    if (! grabbed)
        return true;

    const auto position = parent->projectCursorPos (event.pos);
    int x = surface.getX();
    if (type == GraphVertexType::Middle)
    {
        // One pixel short of either neighbour; the lower bound wins when they are adjacent.
        const auto* previous = getPreviousVertex();
        // A middle vertex has a neighbour on both sides, so neither pointer is checked. With
        // neighbours at 100 and 200, x is kept within 101 to 199, which preserves the order of the
        // vertices.
        const auto* next = getNextVertex();
        x = std::max (static_cast<int> (previous->getX()) + 1, std::min (position.getX(), static_cast<int> (next->getX()) - 1));
    }
    const int y = std::clamp (position.getY(), 0, static_cast<int> (parent->getHeight()));

    surface.setPos (x, y);
    // The curve takes fractions of the view: x 150 in a width of 600 becomes 0.25.
    parent->getLineEditor().vertexAt (index).setPosition (static_cast<float> (x) / parent->getWidth(),
                                                          static_cast<float> (y) / parent->getHeight());
    parent->sendState();
    parent->repaint();
    // Moving cancels the pending click, so a short drag followed by a quick press does not delete
    // the vertex.
    lastClickButton = 0;
    return true;
}

END_NAMESPACE_DISTRHO
