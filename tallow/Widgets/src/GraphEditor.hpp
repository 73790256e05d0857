#pragma once

#include <tallow/Structures/Stack.hpp>
#include <tallow/Structures/src/Graph.hpp>
#include <tallow/Widgets/src/Clock.hpp>
#include <tallow/Widgets/src/ControlView.hpp>
#include <tallow/Widgets/src/GraphNode.hpp>
#include <tallow/Widgets/src/Margin.hpp>
#include <tallow/Widgets/src/MenuBehaviour.hpp>

START_NAMESPACE_DISTRHO

/**
    The curve editor's model and gestures, apart from drawing.

    It owns the editor's own copy of the curve and one handle object per
    possible vertex, all made at construction: handles move between the pool
    and the shown array, so editing never allocates. Handle i always stands
    for vertex i of the curve. After every edit the whole curve goes out as
    state text through the StateSink; a text coming in is checked whole
    before it replaces anything.

    Gestures: a left drag moves a vertex or bends a segment; a right click on
    empty space inside the drawing area inserts a vertex and drags it until
    the button is released; a right click on a tension handle straightens its
    segment; a right click on a vertex opens the curve-type menu; a double
    left click deletes a middle vertex. A press of the other button during a
    drag is ignored.
*/
class GraphEditor : public MenuBehaviour::Callback
{
public:
    /** Receives the curve as state text after every edit. */
    class StateSink
    {
    public:
        virtual ~StateSink() = default;
        virtual void graphStateChanged (const char* stateText) = 0;
    };

    static constexpr int64_t doubleClickNanoseconds = 250000000;

    /** Fills a menu with the curve editor's entries: "Delete" under "Node", the four curve types under "Curve Type". */
    static void addMenuItems (MenuBehaviour& menu);

    GraphEditor (ControlView& view, double scaleFactor, StateSink& ui, MenuBehaviour& menu,
                 const Clock& clock = Clock::system());
    ~GraphEditor() override;

    /** Replaces the curve with a state text; a text that is not a whole, valid curve changes nothing. */
    void rebuildFromState (const char* stateText);
    /** Back to the identity line, which is sent. */
    void reset();
    void setInputVolume (float volume) noexcept { inputVolume = volume; }
    void setHorizontalWarpType (int warpType);
    void setVerticalWarpType (int warpType);
    void setHorizontalWarpAmount (float amount);
    void setVerticalWarpAmount (float amount);
    /** Closes the menu when a window point leaves the area it was opened in. */
    bool hideMenuOnMouseOut (const Point<double>& windowPosition);

    bool mouseEvent (const Widget::MouseEvent& event);
    bool motionEvent (const Widget::MotionEvent& event);
    /** The widget's size changed from oldSize. */
    void resized (const Size<uint>& oldSize);

    void onMenuItemSelected (int id) override;

    /** Widget space to graph space: inside the margins, y upward. */
    Point<int> projectCursorPos (const Point<double>& position) const noexcept;
    bool isInsideGraphArea (const Point<double>& position) const noexcept;
    /** The vertex or (failing that) tension handle under a graph-space point, last index first. */
    GraphNode* getHoveredElement (const Point<int>& point);
    /** Adds a vertex at a graph-space point; null where none may go. */
    GraphVertex* insertVertex (const Point<int>& point);
    /** Deletes a middle vertex; the ends stay. */
    void removeVertex (int index);
    /** Puts every handle on the displayed (warped) curve. */
    void positionGraphNodes();
    void sendState();
    void repaint();

    Graph& getLineEditor() noexcept { return lineEditor; }
    int getVertexCount() const noexcept { return lineEditor.getVertexCount(); }
    GraphVertex* getVertex (int index) const noexcept;
    GraphNode* getFocusedElement() const noexcept { return focusedElement; }
    float getInputVolume() const noexcept { return inputVolume; }
    CurveType getLastCurveTypeSelected() const noexcept { return lastCurveTypeSelected; }
    const Margin& getMargin() const noexcept { return margin; }
    double getScaleFactor() const noexcept { return scale; }
    float getWidth() const noexcept { return static_cast<float> (view.viewWidth()); }
    float getHeight() const noexcept { return static_cast<float> (view.viewHeight()); }
    const Clock& getClock() const noexcept { return clock; }
    int getPooledVertexCount() const noexcept { return vertexPool.getCount(); }

private:
    GraphVertex* popVertex (int index, GraphVertexType type);
    void returnShownVerticesToPool (int count);
    void setUpDefaultVertices();

    ControlView& view;
    const double scale;
    Margin margin;
    StateSink& ui;
    Graph lineEditor;
    GraphVertex* graphVertices[Graph::maxVertices] = {};
    Stack<GraphVertex> vertexPool { Graph::maxVertices };
    GraphNode* focusedElement = nullptr;
    bool mouseLeftDown = false;
    bool mouseRightDown = false;
    float inputVolume = 0.0f;
    MenuBehaviour& menu;
    GraphVertex* menuVertex = nullptr;
    CurveType lastCurveTypeSelected = CurveType::SinglePower;
    const Clock& clock;

    DISTRHO_DECLARE_NON_COPYABLE (GraphEditor)
};

END_NAMESPACE_DISTRHO
