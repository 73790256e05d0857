#pragma once

#include <tallow/Widgets/src/ControlView.hpp>

#include "Geometry.hpp"
#include "NanoVG.hpp"
#include "Widget.hpp"

#include <cstdint>

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Circle;
using DGL_NAMESPACE::NanoVG;
using DGL_NAMESPACE::Widget;

class GraphEditor;
class GraphVertex;

/**
    A handle of the curve editor: drawn over the curve, hit-tested in graph
    space (integer pixels of the drawing area, y upward) and fed the mouse
    events of the drag it started.
*/
class GraphNode
{
public:
    explicit GraphNode (GraphEditor* parent) noexcept;
    virtual ~GraphNode() = default;

    virtual void render (NanoVG& context) = 0;
    /** Whether a graph-space point hits the handle. */
    virtual bool contains (const Point<int>& point) = 0;
    /** The handle's centre in graph space. */
    virtual float getX() const = 0;
    virtual float getY() const = 0;
    virtual bool onMotion (const Widget::MotionEvent& event) = 0;
    virtual bool onMouse (const Widget::MouseEvent& event) = 0;

    bool isGrabbed() const noexcept { return grabbed; }

protected:
    GraphEditor* parent;
    double scaleFactor;
    bool grabbed = false;
};

enum class GraphVertexType
{
    Left = 0,
    Middle = 1,
    Right = 2
};

/**
    The handle of the segment that starts at a vertex: it sits on the segment
    halfway between its ends, and a vertical drag bends the segment (one unit
    of tension per 4 scaled pixels, within -100..100).
*/
class GraphTensionHandle final : public GraphNode
{
public:
    GraphTensionHandle (GraphEditor* parent, GraphVertex* vertex) noexcept;

    void render (NanoVG& context) override;
    bool contains (const Point<int>& point) override;
    float getX() const override;
    float getY() const override;
    bool onMotion (const Widget::MotionEvent& event) override;
    bool onMouse (const Widget::MouseEvent& event) override;

    GraphVertex* getVertex() const noexcept { return vertex; }

private:
    GraphVertex* vertex;
    Point<int> lastPosition;
};

/**
    The handle of one vertex of the curve. Dragging moves the vertex within
    its neighbours (the ends only vertically); a double click with the same
    button within 250 ms deletes a middle vertex.
*/
class GraphVertex final : public GraphNode
{
public:
    explicit GraphVertex (GraphEditor* parent, GraphVertexType type = GraphVertexType::Middle) noexcept;

    void render (NanoVG& context) override;
    bool contains (const Point<int>& point) override;
    float getX() const override { return static_cast<float> (surface.getX()); }
    float getY() const override { return static_cast<float> (surface.getY()); }
    bool onMotion (const Widget::MotionEvent& event) override;
    bool onMouse (const Widget::MouseEvent& event) override;

    GraphTensionHandle* getTensionHandle() noexcept { return &tensionHandle; }
    int getIndex() const noexcept { return index; }
    void setIndex (int newIndex) noexcept { index = newIndex; }
    GraphVertexType getType() const noexcept { return type; }
    void setType (GraphVertexType newType) noexcept { type = newType; }
    void setPosition (int x, int y) noexcept;
    /** Back to a pooled handle's state: middle type, at (0, 0), not grabbed. */
    void reset() noexcept;

    /** The neighbours' handles; null at the ends. */
    GraphVertex* getPreviousVertex() const noexcept;
    GraphVertex* getNextVertex() const noexcept;

private:
    GraphTensionHandle tensionHandle;
    int index = 0;
    Circle<int> surface;
    GraphVertexType type;
    int64_t lastClickTime = 0;
    int lastClickButton = -1;
};

END_NAMESPACE_DISTRHO
