#pragma once

#include <tallow/Widgets/src/GraphEditor.hpp>
#include <tallow/Widgets/src/MartenWidget.hpp>
#include <tallow/Widgets/src/MenuWidget.hpp>

#include "DistrhoUI.hpp"

#include <memory>

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::IdleCallback;

/**
    The curve editor: the curve over a grid, a handle per vertex and per
    segment, the input level marker and the "In"/"Out" legend. The gestures
    and the curve itself live in its GraphEditor; every edit goes to the
    editor window as the state "graph". The widget repaints at every idle
    tick, so the marker follows the input.
*/
class GraphWidget : public MartenWidget,
                    public IdleCallback,
                    private GraphEditor::StateSink
{
public:
    GraphWidget (UI* ui, const Size<uint>& size);
    ~GraphWidget() override;

    void rebuildFromState (const char* stateText) { editor.rebuildFromState (stateText); }
    void reset() { editor.reset(); }
    void setInputVolume (float volume) { editor.setInputVolume (volume); }
    void setHorizontalWarpType (int warpType) { editor.setHorizontalWarpType (warpType); }
    void setVerticalWarpType (int warpType) { editor.setVerticalWarpType (warpType); }
    void setHorizontalWarpAmount (float amount) { editor.setHorizontalWarpAmount (amount); }
    void setVerticalWarpAmount (float amount) { editor.setVerticalWarpAmount (amount); }
    void hideMenuOnMouseOut (const Point<double>& windowPosition) { editor.hideMenuOnMouseOut (windowPosition); }

    GraphEditor& getEditor() noexcept { return editor; }

protected:
    void onNanoDisplay() override;
    bool onMouse (const MouseEvent& event) override { return editor.mouseEvent (event); }
    bool onMotion (const MotionEvent& event) override { return editor.motionEvent (event); }
    bool onScroll (const ScrollEvent&) override { return false; }
    void onResize (const ResizeEvent& event) override;
    void idleCallback() override { repaint(); }

private:
    void graphStateChanged (const char* stateText) override;
    void drawGrid();
    void drawLegend();
    void drawAlignmentLines();
    void drawSegment (int vertexIndex);
    void drawInputMarker();

    UI* const ui;
    std::unique_ptr<MenuWidget> menu;
    GraphEditor editor;
    FontId legendFont;
};

END_NAMESPACE_DISTRHO
