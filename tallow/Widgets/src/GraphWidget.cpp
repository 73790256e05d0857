/*
 * Draws the curve editor and connects its model to the window, the host state and the
 * application's idle callbacks. The widget acts as the editor's view and as its state sink, so
 * edits come back through graphStateChanged and go on to the UI. A redraw paints the background,
 * shrinks the coordinate system to the area inside the margins, draws the grid and legend, then
 * flips y so that curve, marker and handles can use graph-space positions directly. Drawing order
 * decides what covers what, with the handles on top.
 */
#include <tallow/Widgets/src/GraphWidget.hpp>
#include <tallow/TallowParameters.hpp>
#include <tallow/Widgets/src/Fonts.hpp>
#include <tallow/Widgets/src/Theme.hpp>

#include "Application.hpp"

#include <algorithm>
#include <cmath>

START_NAMESPACE_DISTRHO

GraphWidget::GraphWidget (UI* editorWindow, const Size<uint>& size)
    : MartenWidget (editorWindow, size),
      ui (editorWindow),
      menu (std::make_unique<MenuWidget> (this)),
      editor (*this, scaleFactor, *this, *menu)
{
    // Paired with the removal in the destructor; without that the application would go on calling
    // a destroyed widget.
    getApp().addIdleCallback (this);
    legendFont = Fonts::registerItalic (*this);
}

GraphWidget::~GraphWidget()
{
    getApp().removeIdleCallback (this);
}

void GraphWidget::graphStateChanged (const char* stateText)
{
    ui->setState (graphStateKey, stateText);
}

void GraphWidget::onResize (const ResizeEvent& event)
{
    editor.resized (event.oldSize);
}

void GraphWidget::onNanoDisplay()
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto s = static_cast<float> (scaleFactor);
    const auto& margin = editor.getMargin();

    beginPath();
    rect (0.0f, 0.0f, width, height);
    fillColor (Theme::graphBackground);
    fill();
    strokeColor (Theme::graphBorder);
    strokeWidth (s);
    stroke();

    beginPath();
    moveTo (0.0f, s);
    lineTo (width, s);
    strokeColor (Theme::graphTopEdgeLine);
    strokeWidth (2.0f * s);
    stroke();

    // From here the drawing area inside the margins is addressed as the whole widget.
    translate (margin.left, margin.top);
    // With margins of 16 and a width of 632, x 0 lands at 16 and x 632 at 616.
    // GraphEditor::projectCursorPos computes the inverse, so changing one without the other would
    // separate the handles from their hit areas.
    scale ((width - margin.left - margin.right) / width, (height - margin.top - margin.bottom) / height);

    beginPath();
    rect (0.0f, 0.0f, width, height);
    fillColor (Theme::graphDrawingAreaBackground);
    fill();

    // Grid and legend come before the flip, since text drawn after it would appear upside down.
    drawGrid();
    drawLegend();

    // Graph space: y upward.
    transform (1.0f, 0.0f, 0.0f, -1.0f, 0.0f, height);

    drawAlignmentLines();

    for (int i = 0; i < editor.getVertexCount() - 1; ++i)
        drawSegment (i);

    drawInputMarker();

    for (int i = 0; i < editor.getVertexCount(); ++i)
    {
        if (auto* vertex = editor.getVertex (i))
        {
            // The tension handle is drawn first, so its vertex covers it where they overlap,
            // matching the priority in hit testing.
            vertex->getTensionHandle()->render (*this);
            vertex->render (*this);
        }
    }
}

void GraphWidget::drawGrid()
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto s = static_cast<float> (scaleFactor);

    const auto line = [this, s] (float x1, float y1, float x2, float y2, const Color& color)
    {
        beginPath();
        moveTo (x1, y1);
        lineTo (x2, y2);
        strokeColor (color);
        strokeWidth (s);
        stroke();
    };

    for (int i = 0; i <= 8; ++i)
    {
        const float x = std::round (static_cast<float> (i) * width / 8.0f);
        // Half-step lines lie between the main ones: in a width of 800 the main lines are at 0,
        // 100 and so on, the half steps at 50, 150 and so on. The ninth line has none, as it would
        // fall outside at 850.
        if (i < 8)
        {
            const float halfStep = std::round (x + width / 16.0f);
            line (halfStep, 0.0f, halfStep, height, Theme::graphGridHalfStepLine);
        }
        // The shadow sits one scaled pixel to the right and is drawn first, so the main line stays
        // on top.
        line (x + s, 0.0f, x + s, height, Theme::graphGridShadowLine);
        line (x, 0.0f, x, height, i == 4 ? Theme::graphVerticalCentreLine : Theme::graphGridLine);
    }

    for (int j = 0; j <= 8; ++j)
    {
        const float y = std::round (static_cast<float> (j) * height / 8.0f);
        if (j < 8)
        {
            const float halfStep = std::round (y + height / 16.0f);
            line (0.0f, halfStep, width, halfStep, Theme::graphGridHalfStepLine);
        }
        line (0.0f, y + s, width, y + s, Theme::graphGridShadowLine);
        line (0.0f, y, width, y, j == 4 ? Theme::graphHorizontalCentreLine : Theme::graphGridLine);
    }
}

void GraphWidget::drawLegend()
{
    const auto s = static_cast<float> (scaleFactor);

    fontFaceId (legendFont);
    fontSize (36.0f * s);
    fillColor (Theme::graphLegend);

    textAlign (ALIGN_RIGHT | ALIGN_BOTTOM);
    text (static_cast<float> (getWidth()) - 5.0f * s, static_cast<float> (getHeight()), "In", nullptr);

    textAlign (ALIGN_LEFT | ALIGN_TOP);
    text (5.0f * s, 0.0f, "Out", nullptr);
}

void GraphWidget::drawAlignmentLines()
{
    // The cast gives null both with no focus and with a focused tension handle, so the lines
    // appear only while a vertex is held.
    const auto* vertex = dynamic_cast<GraphVertex*> (editor.getFocusedElement());
    if (vertex == nullptr)
        return;

    const auto x = static_cast<float> (static_cast<int> (vertex->getX()));
    const auto y = static_cast<float> (static_cast<int> (vertex->getY()));

    // Shifting by half a unit moves the lines off whole coordinates. The shift is undone at the
    // end because the transform carries over to everything drawn later.
    translate (0.5f, 0.5f);
    beginPath();
    moveTo (x, 0.0f);
    lineTo (x, static_cast<float> (getHeight()));
    moveTo (0.0f, y);
    lineTo (static_cast<float> (getWidth()), y);
    strokeColor (Theme::graphAlignmentLines);
    strokeWidth (static_cast<float> (scaleFactor));
    stroke();
    translate (-0.5f, -0.5f);
}

void GraphWidget::drawSegment (int vertexIndex)
{
    auto& curve = editor.getLineEditor();
    // A segment needs a vertex at each end, so the last vertex has none of its own.
    if (vertexIndex >= curve.getVertexCount() - 1)
    {
        d_safe_assert ("vertexIndex < lineEditor.getVertexCount() - 1", "Widgets/src/GraphWidget", 320);
        return;
    }

    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto* focusedHandle = dynamic_cast<GraphTensionHandle*> (editor.getFocusedElement());
    const bool focused = focusedHandle != nullptr && focusedHandle->getVertex()->getIndex() == vertexIndex;

    const float startX = curve.vertexAt (vertexIndex).warpedX();
    const float startY = curve.vertexAt (vertexIndex).warpedY();
    const float endX = curve.vertexAt (vertexIndex + 1).warpedX();
    const float endY = curve.vertexAt (vertexIndex + 1).warpedY();

    strokeColor (focused ? Theme::focusedTensionSegment : Theme::curve);
    strokeWidth (2.0f * static_cast<float> (scaleFactor));
    lineJoin (ROUND);

    // One sample per horizontal pixel, through the same lookup the plug-in uses.
    beginPath();
    moveTo (width * startX, height * startY);
    // For a segment from 0.25 to 0.75 in a width of 400, k runs from 0 to 200 and u from 0.25 to
    // 0.75. A segment of zero width still gets one sample.
    for (int k = 0; static_cast<float> (k) <= (endX - startX) * width; ++k)
    {
        // Rounding may carry the last sample of the last segment a hair past 1.
        const float u = std::min (static_cast<float> (k) / width + startX, 1.0f);
        lineTo (u * width, height * curve.evaluate (u));
    }
    // The samples may stop up to a pixel short of the end, so the exact end point is added to join
    // up with the next segment.
    lineTo (width * endX, height * endY);
    stroke();
}

void GraphWidget::drawInputMarker()
{
    const float volume = editor.getInputVolume();
    // The negated test also skips NaN, which a plain check for zero or less would let through.
    if (! (volume > 0.0f))
        return;

    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto s = static_cast<float> (scaleFactor);
    const float x = std::round (width * volume);

    translate (0.5f, 0.5f);
    beginPath();
    moveTo (x, 0.0f);
    lineTo (x, height);
    strokeColor (Theme::inputMarkerLine);
    strokeWidth (s);
    stroke();
    translate (-0.5f, -0.5f);

    beginPath();
    // The lookup position is held to at most 1, so a volume of 1.5 takes its height from the right
    // end of the curve.
    circle (x, height * editor.getLineEditor().evaluate (std::min (volume, 1.0f)), 3.5f * s);
    fillColor (Theme::inputMarkerDotFill);
    fill();
    // The stroke width set for the line above still applies, as beginPath clears only the path.
    strokeColor (Theme::inputMarkerDotOutline);
    stroke();
}

END_NAMESPACE_DISTRHO
