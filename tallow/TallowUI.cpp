/*
 * Builds the editor's widgets once and keeps the host's parameters, the controls and the drawn
 * curve in step. Switches, knobs and arrow buttons carry their parameter's index as widget id,
 * which the callbacks use to address the host. Host changes enter through parameterChanged and
 * stateChanged and go to the widgets; user changes enter through the on... callbacks, go to the
 * host and, for the warps, straight to the curve widget too. positionWidgets does the placing, and
 * it needs all widgets to exist, so it runs last in the constructor and again on each reshape.
 */
#include "DistrhoUI.hpp"

#include <tallow/TallowParameters.hpp>
#include <tallow/Widgets/src/EditorLayout.hpp>
#include <tallow/Widgets/src/GraphWidget.hpp>
#include <tallow/Widgets/src/LabelContainer.hpp>
#include <tallow/Widgets/src/NanoButton.hpp>
#include <tallow/Widgets/src/NanoKnob.hpp>
#include <tallow/Widgets/src/NanoLabel.hpp>
#include <tallow/Widgets/src/NanoSwitch.hpp>
#include <tallow/Widgets/src/NanoWheel.hpp>
#include <tallow/Widgets/src/ResizeHandle.hpp>
#include <tallow/Widgets/src/Theme.hpp>
#include <tallow/Widgets/src/WidgetBar.hpp>

#include <cmath>
#include <cstring>
#include <memory>

START_NAMESPACE_DISTRHO

namespace
{
// The position in this list is the warp type's number, in the same order as the plug-in's own
// labels. A selected index is sent as the parameter value, so reordering entries here would select
// the wrong warp.
const std::vector<const char*> warpTypeLabels = { "\xe2\x80\x93", "BEND +", "BEND -", "BEND +/-", "SKEW +", "SKEW -", "SKEW +/-" };

int roundToInt (float value) noexcept
{
    return static_cast<int> (std::round (value)); // half away from zero
}

// The id is the parameter index that the callbacks read back. Its default 0 equals paramPreGain,
// so a widget made without an id must not be handled by id: the reset button is recognised by its
// address, and the wheel's callback names its parameter itself.
template <class W>
std::unique_ptr<W> makeWidget (Widget* parent, const Size<uint>& size, uint id = 0)
{
    auto widget = std::make_unique<W> (parent, size);
    widget->setId (id);
    return widget;
}
} // namespace

/**
    The waveshaper's editor: the curve editor on top, a bar with the reset
    button and the oversampling wheel, and below it the switches, the gain and
    warp knobs and the warp-type lists.

    Host changes are mirrored into the widgets without being sent back; user
    changes go out as parameter values, and the curve as the state "graph"
    (the curve editor sends that itself). The editor never touches the
    plug-in object.
*/
class TallowUI : public UI,
                 public NanoSwitch::Callback,
                 public NanoButton::Callback,
                 public NanoKnob::Callback,
                 public NanoWheel::Callback,
                 public ResizeHandle::Callback
{
public:
    TallowUI()
        : UI (EditorLayout::defaultWidth, EditorLayout::defaultHeight)
    {
        loadSharedResources();

        const auto width = static_cast<int> (getWidth());
        const auto height = static_cast<int> (getHeight());
        const double s = getScaleFactor();
        // Widget sizes are worked out once, for the scale factor at construction. Later reshapes
        // move the widgets but, apart from the curve editor and the bar's width, do not resize
        // them.
        const EditorLayout::Sizes sizes (s);
        // The cast drops the fraction: 25 at a scale of 1.5 is 37.5 and becomes 37.
        const auto scaled = [s] (double value) { return static_cast<uint> (value * s); };

        // The minimum is given in scaled pixels. The two false flags leave the aspect ratio free
        // and DPF's automatic scaling off, since the sizes here are already multiplied by s.
        setGeometryConstraints (scaled (EditorLayout::defaultWidth), scaled (EditorLayout::minimumHeight), false, false, true);
        if (s != 1.0)
            setSize (scaled (EditorLayout::defaultWidth), scaled (EditorLayout::defaultHeight));

        // This size is provisional; positionWidgets replaces it with the one from the layout at
        // the end of the constructor.
        graphWidget = std::make_unique<GraphWidget> (this, Size<uint> (static_cast<uint> (width - 8 * s), static_cast<uint> (height + 114 * s)));
        widgetBar = makeWidget<WidgetBar> (this, Size<uint> (static_cast<uint> (width), sizes.barHeight));

        removeDCSwitch = makeWidget<RemoveDCSwitch> (this, sizes.removeDCSwitch, paramRemoveDC);
        // Starts down because the parameter's default is 1. The callback is attached only
        // afterwards, so this first setting cannot reach onSwitchToggled.
        removeDCSwitch->setDown (true);
        removeDCSwitch->setCallback (this);

        labelCenter = makeWidget<NanoLabel> (this, sizes.centerLabel);
        labelCenter->setText ("CENTER");
        labelCenter->setFontSize (static_cast<float> (14 * s));
        labelCenter->setAlign (ALIGN_LEFT | ALIGN_MIDDLE);
        labelCenter->setMargin ({ static_cast<float> (3 * s), 0.0f, removeDCSwitch->getWidth() / 2.0f, 0.0f });

        bipolarModeSwitch = makeWidget<BipolarModeSwitch> (this, sizes.bipolarSwitch, paramBipolarMode);
        bipolarModeSwitch->setCallback (this);

        labelsBipolar = makeWidget<GlowingLabelsBox> (this, sizes.uniBiBox);
        labelsBipolar->setLabels ({ "UNI", "BI" });

        // Makes one knob and ties it to its parameter. The maximum and the start value repeat the
        // range and default in the plug-in's declarations, for example 0 to 2 starting at 1 for
        // the pre gain, so a change there has to be made here as well.
        const auto knob = [this, &sizes] (std::unique_ptr<VolumeKnob>& slot, uint id, float max, const Color& color, float start)
        {
            slot = makeWidget<VolumeKnob> (this, sizes.knob, id);
            slot->setCallback (this);
            slot->setRange (0.0f, max);
            slot->setColor (color);
            slot->setValue (start, false);
        };
        // Captions get neither an id nor a callback, as they only show text.
        const auto caption = [this, &sizes] (std::unique_ptr<LabelBox>& slot, const char* text)
        {
            slot = makeWidget<LabelBox> (this, sizes.labelBox);
            slot->setText (text);
        };

        caption (labelPreGain, "PRE");
        knob (knobPreGain, paramPreGain, 2.0f, Color (255, 197, 246), 1.0f);
        caption (labelWet, "WET");
        knob (knobWet, paramWet, 1.0f, Color (136, 228, 255), 1.0f);
        caption (labelPostGain, "POST");
        knob (knobPostGain, paramPostGain, 1.0f, Color (143, 255, 147), 1.0f);

        const Color warpColor (255, 225, 169);
        // Both warps get a knob for the amount and a list for the type. The list has no callback
        // here; its arrow buttons drive it.
        knob (knobHorizontalWarp, paramHorizontalWarpAmount, 1.0f, warpColor, 0.0f);
        labelListHorizontalWarp = makeWidget<LabelBoxList> (this, sizes.warpList);
        labelListHorizontalWarp->setLabels (warpTypeLabels);
        knob (knobVerticalWarp, paramVerticalWarpAmount, 1.0f, warpColor, 0.0f);
        labelListVerticalWarp = makeWidget<LabelBoxList> (this, sizes.warpList);
        labelListVerticalWarp->setLabels (warpTypeLabels);

        // The two arrows of one warp share that warp's type parameter as id, so onButtonPressed
        // needs the direction to tell them apart.
        const auto arrow = [this, &sizes] (std::unique_ptr<ArrowButton>& slot, uint id, ArrowDirection direction)
        {
            slot = makeWidget<ArrowButton> (this, sizes.arrow, id);
            slot->setCallback (this);
            slot->setArrowDirection (direction);
        };
        arrow (buttonLeftArrowHorizontalWarp, paramHorizontalWarpType, ArrowDirection::Left);
        arrow (buttonRightArrowHorizontalWarp, paramHorizontalWarpType, ArrowDirection::Right);
        arrow (buttonLeftArrowVerticalWarp, paramVerticalWarpType, ArrowDirection::Left);
        arrow (buttonRightArrowVerticalWarp, paramVerticalWarpType, ArrowDirection::Right);

        widgetBar->setStrokeWidth (static_cast<float> (4 * s));

        resizeHandle = makeWidget<ResizeHandle> (this, sizes.resizeHandle);
        resizeHandle->setCallback (this);
        // Repeats the minimum given to setGeometryConstraints, so dragging the handle and resizing
        // the window stop at the same size.
        resizeHandle->setMinSize (static_cast<int> (scaled (EditorLayout::defaultWidth)), static_cast<int> (scaled (EditorLayout::minimumHeight)));
        // A window that can already be resized needs no handle of its own.
        if (isResizable())
            resizeHandle->hide();

        buttonResetGraph = makeWidget<ResetGraphButton> (this, sizes.resetButton);
        buttonResetGraph->setCallback (this);

        labelResetGraph = makeWidget<NanoLabel> (this, sizes.resetLabel);
        labelResetGraph->setText ("RESET");
        labelResetGraph->setFontSize (static_cast<float> (15 * s));
        labelResetGraph->setAlign (ALIGN_LEFT | ALIGN_MIDDLE);
        labelResetGraph->setMargin ({ static_cast<float> (6 * s), 0.0f,
                                      static_cast<float> (std::round (buttonResetGraph->getHeight() / 2.0) + s), 0.0f });

        wheelOversample = makeWidget<OversampleWheel> (this, sizes.wheel);
        wheelOversample->setCallback (this);
        // The wheel holds an exponent, not a factor: the plug-in computes 1 << value, so 3 means
        // 8x and 4 means 16x.
        wheelOversample->setRange (0, 4);

        labelOversample = makeWidget<NanoLabel> (this, sizes.oversampleLabel);
        labelOversample->setText ("OVERSAMPLE");
        labelOversample->setFontSize (static_cast<float> (14 * s));
        labelOversample->setAlign (ALIGN_LEFT | ALIGN_MIDDLE);
        labelOversample->setMargin ({ 0.0f, 0.0f, labelOversample->getHeight() / 2.0f, 0.0f });

        // Must stay behind the last makeWidget call, because positionWidgets dereferences every
        // widget pointer.
        positionWidgets (width, height, s);
    }

protected:
    // Brings a value from the host into the widgets that show it. Nothing is sent from here, which
    // keeps a host change from being answered with another one.
    void parameterChanged (uint32_t index, float value) override
    {
        switch (index)
        {
            case paramPreGain: knobPreGain->setValue (value); break;
            case paramWet: knobWet->setValue (value); break;
            case paramPostGain: knobPostGain->setValue (value); break;
            case paramRemoveDC: removeDCSwitch->setDown (value >= 0.5f); break;
            case paramOversample: wheelOversample->setValue (static_cast<int> (value)); break;
            // The switch and the UNI/BI labels are separate widgets, so both are set, just as
            // onSwitchToggled sets the labels after a click.
            case paramBipolarMode:
                bipolarModeSwitch->setDown (value >= 0.5f);
                labelsBipolar->setSelectedIndex (value >= 0.5f ? 1 : 0);
                break;
            // The curve widget draws with its own copy of the warp settings. Each warp case
            // therefore updates it along with the control, or the picture would no longer match
            // the sound.
            case paramHorizontalWarpType:
                graphWidget->setHorizontalWarpType (roundToInt (value));
                labelListHorizontalWarp->setSelectedIndex (roundToInt (value));
                break;
            case paramHorizontalWarpAmount:
                knobHorizontalWarp->setValue (value);
                graphWidget->setHorizontalWarpAmount (value);
                break;
            case paramVerticalWarpType:
                graphWidget->setVerticalWarpType (roundToInt (value));
                labelListVerticalWarp->setSelectedIndex (roundToInt (value));
                break;
            case paramVerticalWarpAmount:
                knobVerticalWarp->setValue (value);
                graphWidget->setVerticalWarpAmount (value);
                break;
            // This is the plug-in's only output parameter, the input peak with its fall already
            // applied, so no control is set.
            case paramOut: graphWidget->setInputVolume (value); break;
            default: break;
        }
    }

    // "graph" is the only key the plug-in declares; others are ignored.
    void stateChanged (const char* key, const char* value) override
    {
        if (std::strcmp (key, graphStateKey) == 0)
            graphWidget->rebuildFromState (value);
    }

    // Paints only the background and a shadow; the widgets draw themselves on top.
    void onNanoDisplay() override
    {
        const auto width = static_cast<float> (getWidth());
        const auto height = static_cast<float> (getHeight());
        const auto s = static_cast<float> (getScaleFactor());

        beginPath();
        rect (0.0f, 0.0f, width, height);
        fillColor (Theme::editorBackground);
        fill();

        // The shadow the curve editor casts on the bar.
        const float shadowY = height - static_cast<float> (widgetBar->getHeight()) - 110.0f * s + std::trunc (2.0f * s);
        // Truncated to whole pixels: a scale of 1.3 gives 10.4 and so a height of 10.
        const float shadowHeight = std::trunc (8.0f * s);
        beginPath();
        rect (0.0f, shadowY, width, shadowHeight);
        // Fades from fully transparent at the upper edge to opaque at the lower one. Both colours
        // share the same RGB values, so only the opacity changes.
        fillPaint (linearGradient (0.0f, shadowY, 0.0f, shadowY + shadowHeight, Color (21, 22, 30, 0.0f), Color (21, 22, 30, 1.0f)));
        fill();
    }

    // After the base class has handled the new size, the layout is computed afresh from it and the
    // current scale factor.
    void uiReshape (uint width, uint height) override
    {
        UI::uiReshape (width, height);
        positionWidgets (static_cast<int> (width), static_cast<int> (height), getScaleFactor());
    }

    // Returning true marks every key event as handled, so DPF does not pass it on.
    bool onKeyboard (const KeyboardEvent&) override
    {
        return true;
    }

    // The curve widget's menu has to close for events outside that widget too, so the check sits
    // here at the top level and uses the absolute position. Returning the base result lets the
    // event still reach the other widgets.
    bool onMouse (const MouseEvent& event) override
    {
        graphWidget->hideMenuOnMouseOut (event.absolutePos);
        return UI::onMouse (event);
    }

    bool onMotion (const MotionEvent& event) override
    {
        graphWidget->hideMenuOnMouseOut (event.absolutePos);
        return UI::onMotion (event);
    }

    // Both switches were created with their parameter index as id, so one line serves them. Only
    // the bipolar switch has labels to update.
    void onSwitchToggled (NanoSwitch* nanoSwitch) override
    {
        const uint id = nanoSwitch->getId();
        setParameterValue (id, nanoSwitch->isDown() ? 1.0f : 0.0f);
        if (id == paramBipolarMode)
            labelsBipolar->setSelectedIndex (nanoSwitch->isDown() ? 1 : 0);
    }

    void onButtonPressed (NanoButton* button) override
    {
        // Has to come before the cast below: the reset button is not an ArrowButton. No parameter
        // is sent, since the curve is state and the curve widget sends it itself.
        if (button == buttonResetGraph.get())
        {
            graphWidget->reset();
            return;
        }

        // The cast is valid because all other buttons with this callback are arrows. A new kind of
        // button needs its own branch above.
        auto* arrowButton = static_cast<ArrowButton*> (button);
        const uint id = arrowButton->getId();
        const bool horizontal = id == paramHorizontalWarpType;
        auto& list = horizontal ? labelListHorizontalWarp : labelListVerticalWarp;

        // The list moves first and is then asked for its index, so it alone decides what happens
        // at either end. Index 3, BEND +/-, goes out as 3.0.
        if (arrowButton->getArrowDirection() == ArrowDirection::Left)
            list->selectPrevious();
        else
            list->selectNext();

        const int warpType = list->getSelectedIndex();
        setParameterValue (id, static_cast<float> (warpType));
        // setParameterValue only informs the host, so the curve widget is told directly.
        if (horizontal)
            graphWidget->setHorizontalWarpType (warpType);
        else
            graphWidget->setVerticalWarpType (warpType);
    }

    // The gain and wet knobs only send their value. The two warp amounts also change the drawn
    // curve, so they are passed on to it.
    void onKnobChanged (NanoKnob* knob, float value) override
    {
        const uint id = knob->getId();
        setParameterValue (id, value);
        if (id == paramHorizontalWarpAmount)
            graphWidget->setHorizontalWarpAmount (value);
        else if (id == paramVerticalWarpAmount)
            graphWidget->setVerticalWarpAmount (value);
    }

    // One wheel uses this callback, so the sender is ignored and the parameter is named directly.
    void onWheelChanged (NanoWheel*, int value) override
    {
        setParameterValue (paramOversample, static_cast<float> (value));
    }

    // Only the window size is set here; the widgets follow when the reshape reaches uiReshape.
    void onResizeHandleMoved (int width, int height) override
    {
        setSize (static_cast<uint> (width), static_cast<uint> (height));
    }

private:
    void positionWidgets (int width, int height, double s)
    {
        const auto layout = EditorLayout::compute (width, height, s);
        // Uses only the position of the area. A size changed in the layout alone therefore has no
        // effect on these widgets; it must also change in EditorLayout::Sizes.
        const auto place = [] (SubWidget& widget, const Rectangle<int>& area) { widget.setAbsolutePos (area.getPos()); };

        graphWidget->setSize (static_cast<uint> (layout.graph.getWidth()), static_cast<uint> (layout.graph.getHeight()));
        place (*graphWidget, layout.graph);

        // The bar stretches with the window but keeps the height it was created with.
        widgetBar->setWidth (static_cast<uint> (layout.bar.getWidth()));
        place (*widgetBar, layout.bar);
        const auto barHeight = static_cast<float> (layout.bar.getHeight());
        // The gradient depends on the width, so it is rebuilt at each call. At a width of 600 it
        // is centred at 300 and reaches the darker colour 300 away, right at the bar's ends.
        widgetBar->setFillPaint (widgetBar->radialGradient (static_cast<float> (width) / 2.0f, barHeight / 2.0f, barHeight,
                                                           static_cast<float> (width) / 2.0f, Color (71, 74, 80), Color (40, 42, 46)));

        place (*removeDCSwitch, layout.removeDCSwitch);
        place (*labelCenter, layout.centerLabel);
        place (*bipolarModeSwitch, layout.bipolarSwitch);
        place (*labelsBipolar, layout.uniBiBox);
        place (*buttonResetGraph, layout.resetButton);
        place (*labelResetGraph, layout.resetLabel);
        place (*wheelOversample, layout.wheel);
        place (*labelOversample, layout.oversampleLabel);
        place (*knobPreGain, layout.preKnob);
        place (*knobWet, layout.wetKnob);
        place (*knobPostGain, layout.postKnob);
        place (*labelPreGain, layout.preLabel);
        place (*labelWet, layout.wetLabel);
        place (*labelPostGain, layout.postLabel);
        place (*knobHorizontalWarp, layout.horizontalWarpKnob);
        place (*labelListHorizontalWarp, layout.horizontalWarpList);
        place (*buttonLeftArrowHorizontalWarp, layout.horizontalLeftArrow);
        place (*buttonRightArrowHorizontalWarp, layout.horizontalRightArrow);
        place (*knobVerticalWarp, layout.verticalWarpKnob);
        place (*labelListVerticalWarp, layout.verticalWarpList);
        place (*buttonLeftArrowVerticalWarp, layout.verticalLeftArrow);
        place (*buttonRightArrowVerticalWarp, layout.verticalRightArrow);
        place (*resizeHandle, layout.resizeHandle);
    }

    // Destroyed in the reverse order.
    std::unique_ptr<RemoveDCSwitch> removeDCSwitch;
    // The constructor fills these pointers once and no method replaces them, so comparing a
    // callback's argument with buttonResetGraph.get() stays valid for the editor's lifetime.
    std::unique_ptr<NanoLabel> labelCenter;
    std::unique_ptr<BipolarModeSwitch> bipolarModeSwitch;
    std::unique_ptr<GlowingLabelsBox> labelsBipolar;
    std::unique_ptr<OversampleWheel> wheelOversample;
    std::unique_ptr<NanoLabel> labelOversample;
    std::unique_ptr<VolumeKnob> knobPreGain;
    std::unique_ptr<VolumeKnob> knobWet;
    std::unique_ptr<VolumeKnob> knobPostGain;
    std::unique_ptr<LabelBox> labelPreGain;
    std::unique_ptr<LabelBox> labelWet;
    std::unique_ptr<LabelBox> labelPostGain;
    std::unique_ptr<VolumeKnob> knobHorizontalWarp;
    std::unique_ptr<LabelBoxList> labelListHorizontalWarp;
    std::unique_ptr<VolumeKnob> knobVerticalWarp;
    std::unique_ptr<LabelBoxList> labelListVerticalWarp;
    std::unique_ptr<ArrowButton> buttonLeftArrowHorizontalWarp;
    std::unique_ptr<ArrowButton> buttonRightArrowHorizontalWarp;
    std::unique_ptr<ArrowButton> buttonLeftArrowVerticalWarp;
    std::unique_ptr<ArrowButton> buttonRightArrowVerticalWarp;
    std::unique_ptr<ResizeHandle> resizeHandle;
    std::unique_ptr<GraphWidget> graphWidget;
    std::unique_ptr<WidgetBar> widgetBar;
    std::unique_ptr<ResetGraphButton> buttonResetGraph;
    std::unique_ptr<NanoLabel> labelResetGraph;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TallowUI)
};

// The entry point through which DPF obtains the editor; DPF owns the returned object and deletes
// it.
UI* createUI()
{
    return new TallowUI();
}

END_NAMESPACE_DISTRHO
