/*
 * Turns mouse events into edits of a curve and keeps an array of on-screen handles in step with
 * it. With no button held, a button event is offered to the menu first; otherwise it is projected
 * into graph space and hit-tested, and the handle it hits stays focused until the button is
 * released. Inserting and removing change both the handle array and the curve, then send the state
 * text and ask for a redraw. The number of shown handles is not stored but read from the curve, so
 * handles must be pooled or shifted using the count from before the curve changes.
 */
#include <tallow/Widgets/src/GraphEditor.hpp>
#include <tallow/TallowParameters.hpp>

#include <algorithm>

START_NAMESPACE_DISTRHO

namespace
{
constexpr float marginSize = 16.0f;
// Headings take up positions too, so Single Power, which follows Node, Delete and Curve Type, is
// at 3. The ids given to onMenuItemSelected are numbered separately.
constexpr int deleteItemPosition = 0;   // the "Node" section
constexpr int curveTypeSectionPosition = 2;
constexpr int firstCurveTypePosition = 3;
} // namespace

GraphEditor::GraphEditor (ControlView& viewToUse, double scaleFactor, StateSink& stateSink, MenuBehaviour& menuToUse,
                          const Clock& clockToUse)
    : view (viewToUse),
      scale (scaleFactor),
      ui (stateSink),
      menu (menuToUse),
      clock (clockToUse)
{
    const auto m = marginSize * static_cast<float> (scale);
    margin = { m, m, m, m };

    // Each handle reads the editor's scale factor as it is built, so the pool is filled here in
    // the body, once the members are initialised.
    for (int i = 0; i < Graph::maxVertices; ++i)
        vertexPool.push (new GraphVertex (this));

    setUpDefaultVertices();

    addMenuItems (menu);
    menu.setCallback (this);
}

void GraphEditor::addMenuItems (MenuBehaviour& menu)
{
    menu.addSection ("Node");
    menu.addItem (0, "Delete", "(double L-click)");
    menu.addSection ("Curve Type");
    menu.addItem (1, "Single Power", "");
    menu.addItem (2, "Double Power", "");
    menu.addItem (3, "Stairs", "");
    menu.addItem (4, "Wave", "");
}

GraphEditor::~GraphEditor()
{
    // A handle is either shown or in the pool, so these two loops together free each one once.
    for (int i = 0; i < lineEditor.getVertexCount(); ++i)
        delete graphVertices[i];

    while (vertexPool.getCount() > 0)
        delete vertexPool.pop();
}

GraphVertex* GraphEditor::getVertex (int index) const noexcept
{
    return index >= 0 && index < Graph::maxVertices ? graphVertices[index] : nullptr;
}

GraphVertex* GraphEditor::popVertex (int index, GraphVertexType type)
{
    // The pool starts with one handle for each possible vertex, and callers still have to cope
    // with null. On success the handle leaves the pool and belongs to slot index until it is
    // pushed back.
    auto* vertex = vertexPool.pop();
    if (vertex == nullptr)
        return nullptr;

    vertex->setIndex (index);
    vertex->setType (type);
    graphVertices[index] = vertex;
    return vertex;
}

void GraphEditor::returnShownVerticesToPool (int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (graphVertices[i] == nullptr)
            continue;

        graphVertices[i]->reset();
        vertexPool.push (graphVertices[i]);
        // The slot is cleared so that the handle is not reachable from both the array and the
        // pool, which would delete it twice in the destructor.
        graphVertices[i] = nullptr;
    }
}

void GraphEditor::setUpDefaultVertices()
{
    if (auto* left = popVertex (0, GraphVertexType::Left))
        left->setPosition (0, 0);
    if (auto* right = popVertex (1, GraphVertexType::Right))
        right->setPosition (static_cast<int> (view.viewWidth()), static_cast<int> (view.viewHeight()));
}

void GraphEditor::rebuildFromState (const char* stateText)
{
    // Read before parsing, because a successful parse changes the count. Going from 5 vertices to
    // 3, the new count would leave two old handles behind in slots 3 and 4.
    const int previousCount = lineEditor.getVertexCount();

    // The text comes from the host as well: the curve's own parser checks it
    // whole (the same one the plug-in uses), and a text it refuses leaves the
    // curve and its handles as they are.
    if (lineEditor.fromStateString (stateText) == nullptr)
        return;

    returnShownVerticesToPool (previousCount);
    focusedElement = nullptr;

    const int count = lineEditor.getVertexCount();
    for (int i = 0; i < count; ++i)
        popVertex (i, i == 0 ? GraphVertexType::Left : (i == count - 1 ? GraphVertexType::Right : GraphVertexType::Middle));

    positionGraphNodes();
}

void GraphEditor::reset()
{
    // The handles go back while the curve still has its old count; the default text is parsed only
    // afterwards.
    returnShownVerticesToPool (lineEditor.getVertexCount());
    focusedElement = nullptr;
    setUpDefaultVertices();

    ui.graphStateChanged (defaultGraphState);
    lineEditor.fromStateString (defaultGraphState);
    repaint();
}

void GraphEditor::setHorizontalWarpType (int warpType)
{
    lineEditor.setHorizontalWarpType (warpType);
    positionGraphNodes();
}

void GraphEditor::setVerticalWarpType (int warpType)
{
    lineEditor.setVerticalWarpType (warpType);
    positionGraphNodes();
}

void GraphEditor::setHorizontalWarpAmount (float amount)
{
    lineEditor.setHorizontalWarpAmount (amount);
    positionGraphNodes();
}

void GraphEditor::setVerticalWarpAmount (float amount)
{
    lineEditor.setVerticalWarpAmount (amount);
    positionGraphNodes();
}

bool GraphEditor::hideMenuOnMouseOut (const Point<double>& windowPosition)
{
    return menu.hideOnMouseOutOfBounds (windowPosition);
}

void GraphEditor::positionGraphNodes()
{
    const float width = getWidth();
    const float height = getHeight();

    for (int i = 0; i < lineEditor.getVertexCount(); ++i)
    {
        auto& vertex = lineEditor.vertexAt (i);
        // Handles sit on whole pixels: a warped x of 0.255 in a width of 630 is 160.65 and becomes
        // 160.
        if (graphVertices[i] != nullptr)
            graphVertices[i]->setPosition (static_cast<int> (width * vertex.warpedX()), static_cast<int> (height * vertex.warpedY()));
    }

    repaint();
}

void GraphEditor::sendState()
{
    ui.graphStateChanged (lineEditor.toStateString());
}

void GraphEditor::repaint()
{
    view.requestRepaint();
}

void GraphEditor::resized (const Size<uint>& oldSize)
{
    // An old size of 0 by 0 moves nothing; a change in just one dimension is enough to reposition
    // the handles.
    if (oldSize.getWidth() != 0 || oldSize.getHeight() != 0)
        positionGraphNodes();
}

Point<int> GraphEditor::projectCursorPos (const Point<double>& position) const noexcept
{
    // Undoes the margin scaling and the y flip of the drawing code, so both must change together.
    // With a margin of 16 and a width of 632, x 16 maps to 0, 316 to 316 and 616 to 632. Positions
    // in the margin fall outside that range, for example 8 gives -8, so callers have to clamp or
    // refuse them.
    const float width = getWidth();
    const float height = getHeight();
    const double m = margin.left;

    const double x = (position.getX() - m) / (width - 2.0 * m);
    const double y = ((height - position.getY()) - m) / (height - 2.0 * m);
    return { static_cast<int> (width * static_cast<float> (x)), static_cast<int> (height * static_cast<float> (y)) };
}

bool GraphEditor::isInsideGraphArea (const Point<double>& position) const noexcept
{
    const double m = margin.left;
    return position.getX() >= m && position.getX() <= getWidth() - m
        && position.getY() >= m && position.getY() <= getHeight() - m;
}

GraphNode* GraphEditor::getHoveredElement (const Point<int>& point)
{
    const int count = lineEditor.getVertexCount();

    // Vertices are all tested before any tension handle, so a vertex wins where the two overlap.
    for (int i = count - 1; i >= 0; --i)
        if (graphVertices[i] != nullptr && graphVertices[i]->contains (point))
            return graphVertices[i];

    for (int i = count - 1; i >= 0; --i)
        if (graphVertices[i] != nullptr && graphVertices[i]->getTensionHandle()->contains (point))
            return graphVertices[i]->getTensionHandle();

    return nullptr;
}

GraphVertex* GraphEditor::insertVertex (const Point<int>& point)
{
    const float normalizedX = static_cast<float> (point.getX()) / getWidth();
    const float normalizedY = static_cast<float> (point.getY()) / getHeight();

    // Written as a negated range test so that NaN, as from 0 / 0 in a view of zero width, is
    // refused as well.
    if (! (normalizedX >= 0.f && normalizedX <= 1.f && normalizedY >= 0.f && normalizedY <= 1.f))
    {
        d_safe_assert ("normalizedX >= 0.f && normalizedX <= 1.f && normalizedY >= 0.f && normalizedY <= 1.f",
                       "Widgets/src/GraphWidget", 675);
        return nullptr;
    }

    // The ends stay where they are.
    if (normalizedX == 0.0f || normalizedX == 1.0f)
        return nullptr;

    const int count = lineEditor.getVertexCount();
    if (count >= Graph::maxVertices)
        return nullptr;

    // The slot is found with the curve's own comparison (its warped x against
    // the new x), so the handles stay in step with the vertices that
    // Graph::insertVertex is about to shift: a new vertex goes after any with
    // the same x.
    int slot = count;
    // With vertices at 0, 0.5 and 1 and a new x of 0.25, the handles in slots 2 and 1 move to 3
    // and 2, leaving slot 1 free. It runs from the top down so that no handle is overwritten
    // before it has been moved.
    while (slot > 0 && lineEditor.vertexAt (slot - 1).warpedX() > normalizedX)
    {
        graphVertices[slot] = graphVertices[slot - 1];
        graphVertices[slot]->setIndex (slot);
        --slot;
    }

    auto* vertex = popVertex (slot, GraphVertexType::Middle);
    // The curve is changed only after the search above, which relies on the old vertices and
    // count. The new segment starts with no tension and the curve type last picked in the menu.
    lineEditor.insertVertex (normalizedX, normalizedY, 0.0f, lastCurveTypeSelected);

    sendState();
    positionGraphNodes();
    return vertex;
}

void GraphEditor::removeVertex (int index)
{
    const int count = lineEditor.getVertexCount();
    // Both ends are refused: with 4 vertices only indices 1 and 2 can go.
    if (index < 1 || index >= count - 1)
        return;

    graphVertices[index]->reset();
    vertexPool.push (graphVertices[index]);

    // Closes the gap by moving later handles down one slot and renumbering them. Removing index 1
    // of 4 moves slots 2 and 3 to 1 and 2, and slot 3 is then cleared.
    for (int i = index; i < count - 1; ++i)
    {
        graphVertices[i] = graphVertices[i + 1];
        graphVertices[i]->setIndex (i);
    }
    graphVertices[count - 1] = nullptr;

    lineEditor.removeVertex (index);
    sendState();
    // The removed handle may be the focused one, and it is back in the pool, so it must not
    // receive the rest of the drag.
    focusedElement = nullptr;
    repaint();
}

void GraphEditor::onMenuItemSelected (int id)
{
    if (menuVertex == nullptr)
        return;

    if (id == 0)
    {
        if (menuVertex->getIndex() > 0)
            removeVertex (menuVertex->getIndex());
        return;
    }

    if (id >= 1 && id <= 4)
    {
        // Ids 1 to 4 map to curve types 0 to 3 in menu order, so Stairs, id 3, is type 2.
        const auto type = static_cast<CurveType> (id - 1);
        lineEditor.vertexAt (menuVertex->getIndex()).setType (type);
        lastCurveTypeSelected = type;
        sendState();
        repaint();
    }
}

bool GraphEditor::mouseEvent (const Widget::MouseEvent& event)
{
    // The menu is skipped while a button is held, so a drag in progress keeps its events. When the
    // menu takes an event, the button flags are still updated, or the matching release would be
    // misread.
    if (! mouseLeftDown && ! mouseRightDown && menu.handleMouse (event, view.viewAbsolutePosition()))
    {
        if (event.button == 1)
            mouseLeftDown = event.press;
        else if (event.button == 2)
            mouseRightDown = event.press;
        return true;
    }

    if (event.button == 1)
    {
        const auto point = projectCursorPos (event.pos);
        if (mouseRightDown)
            return true;

        mouseLeftDown = event.press;
        if (event.press)
        {
            auto* hovered = getHoveredElement (point);
            if (hovered == nullptr)
                return false;

            // Focus is set before the call because a double click makes onMouse remove the vertex
            // and clear the focus. Setting it afterwards would leave a pooled handle focused.
            focusedElement = hovered;
            return hovered->onMouse (event);
        }

        if (focusedElement != nullptr)
        {
            // The handle has to see the release to stop being grabbed before focus is dropped.
            focusedElement->onMouse (event);
            focusedElement = nullptr;
        }
        return true;
    }

    if (event.button == 2)
    {
        const auto point = projectCursorPos (event.pos);
        if (mouseLeftDown)
            return true;

        mouseRightDown = event.press;

        if (focusedElement != nullptr)
        {
            // The right drag of a vertex just inserted ends here.
            focusedElement->onMouse (event);
            focusedElement = nullptr;
            return true;
        }

        auto* hovered = getHoveredElement (point);
        if (hovered == nullptr)
        {
            if (! event.press || ! isInsideGraphArea (event.pos))
                return false;

            auto* vertex = insertVertex (point);
            if (vertex == nullptr)
                return false;

            // The press is passed on so that the new vertex is grabbed at once and follows the
            // cursor until the right button is released.
            focusedElement = vertex;
            vertex->onMouse (event);
            return true;
        }

        if (auto* handle = dynamic_cast<GraphTensionHandle*> (hovered))
        {
            lineEditor.vertexAt (handle->getVertex()->getIndex()).setTension (0.0f);
            sendState();
            repaint();
            return true;
        }

        if (event.press)
        {
            auto* vertex = static_cast<GraphVertex*> (hovered);
            menuVertex = vertex;
            // One menu serves all vertices, so what an earlier vertex had disabled is enabled
            // again before this one's limits are applied.
            menu.setAllItemsEnabled (true);
            if (vertex->getType() != GraphVertexType::Middle)
                menu.setItemEnabled (deleteItemPosition, false);
            if (vertex->getType() == GraphVertexType::Right)
                menu.setItemEnabled (curveTypeSectionPosition, false);
            menu.setCheckedIndex (static_cast<int> (lineEditor.vertexAt (vertex->getIndex()).getType()) + firstCurveTypePosition);

            const auto position = view.viewAbsolutePosition();
            menu.show (position, event.pos,
                       Rectangle<int> (position.getX(), position.getY(), static_cast<int> (view.viewWidth()), static_cast<int> (view.viewHeight())));
        }
        return true;
    }

    return false;
}

bool GraphEditor::motionEvent (const Widget::MotionEvent& event)
{
    if (menu.handleMotion (event, view.viewAbsolutePosition()))
        return true;

    const auto point = projectCursorPos (event.pos);
    auto* hovered = getHoveredElement (point);

    // The focused handle takes the motion wherever the cursor is, so a fast drag that leaves the
    // handle or crosses another is not lost.
    if (focusedElement != nullptr)
        return focusedElement->onMotion (event);
    if (hovered != nullptr)
        return hovered->onMotion (event);

    return view.viewContains (event.pos);
}

END_NAMESPACE_DISTRHO
