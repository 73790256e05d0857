/*
 * Draws a processor as a panel on the board and turns its parameters, ports and options into live
 * controls. The constructor has the knobs component generate a control per parameter, then wires
 * the power button, creates the ports and sets the controls' enabled state as if no cable were
 * plugged in. Later, setConnectionStatus updates port drawing and those enabled states, while
 * uiOptionsChanged recolours everything. Drags, duplication and info requests are passed on as
 * signals and not handled here. Layout is computed from fractions of the current size, rounded by
 * one shared helper.
 */
#include "ProcessorEditor.h"

#include <thrum/core/BoolParameter.h>
#include <thrum/core/FloatParameter.h>
#include <thrum/core/SharedObjects.h>
#include <thrum/core/gui/ProcessorLNF.h>
#include <thrum/graph/ProcessorChain.h>
#include <thrum/graph/ProcessorStore.h>

#include <BinaryData.h>

#include <cmath>

namespace
{
/** The integer nearest to x, halves to even (the layout's rounding). */
int r (float x) noexcept
{
    return (int) std::lrint (x);
}

constexpr juce::uint32 darkGrey = 0xff555555;
constexpr juce::uint32 lightGrey = 0xffd3d3d3;

// Recolours by replacing black, so only the black parts of an icon take the given colour. Returns
// null when the data cannot be parsed as an image, which callers have to check before using the
// result.
std::unique_ptr<juce::Drawable> makeIcon (const char* svgData, int svgSize, juce::Colour colour)
{
    auto drawable = juce::Drawable::createFromImageData (svgData, (size_t) svgSize);
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, colour);
    return drawable;
}
} // namespace

//==============================================================================
Port::Port (const juce::Colour& colour, PortType type, bool input)
    : procColour (colour), portType (type), isInput (input)
{
    setName ("Port");
}

void Port::setConnectionStatus (bool connected)
{
    // Paint chooses between the plain disc and the crescent with its ring from this flag, hence
    // the repaint.
    isConnected = connected;
    repaint();
}

// The direction matters only for audio ports, black for inputs and dark grey for outputs. Unlisted
// types are coloured like audio.
juce::Colour Port::getPortTypeColour (PortType type, bool input)
{
    switch (type)
    {
        case PortType::Modulation:
            return juce::Colour (0xff663399);
        case PortType::Level:
            return juce::Colour (0xffff4500);
        case PortType::Audio:
        default:
            return input ? juce::Colour (0xff000000) : juce::Colour (darkGrey);
    }
}

void Port::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto typeColour = getPortTypeColour (portType, isInput);

    if (! isConnected)
    {
        g.setColour (typeColour);
        g.fillEllipse (0.0f, 0.0f, w, h);
    }
    else
    {
        g.setColour (procColour);
        g.fillEllipse (0.0f, 0.0f, w, h);

        // A crescent of the type colour on the cable's side of the port.
        const auto k = isInput ? -1.0f : 1.0f;
        // The inner ring is inset by 31% of the width: a port 20 wide gets an inset of 6.2 and a
        // ring 7.6 across.
        const auto q = 0.31f * w;
        const auto iw = juce::jmax (0.0f, w - 2.0f * q);
        const auto ih = juce::jmax (0.0f, h - 2.0f * q);
        constexpr auto pi = juce::MathConstants<float>::pi;

        juce::Path crescent;
        crescent.startNewSubPath (w / 2.0f + k, 0.0f);
        // The outer arc sweeps slightly more than half a turn, then the inner arc runs back the
        // other way so that closing the path leaves a crescent. The sign of k reverses both
        // sweeps, which makes the output's shape the mirror image of the input's.
        crescent.addCentredArc (w / 2.0f, h / 2.0f, w / 2.0f, h / 2.0f, 0.0f, 0.0f, -k * (pi + 0.1f));
        crescent.lineTo (q + iw / 2.0f + k, q - 0.5f + ih);
        crescent.addCentredArc (q + iw / 2.0f, q - 0.5f + ih / 2.0f, iw / 2.0f, ih / 2.0f, 0.0f, -k * pi, k * 0.1f);
        crescent.closeSubPath();

        g.setColour (typeColour);
        g.fillPath (crescent);

        g.setColour (juce::Colours::white);
        g.drawEllipse (q, q - 0.5f, iw, ih, 1.5f);
    }

    g.setColour (juce::Colour (lightGrey));
    g.drawEllipse (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 1.0f);
}

//==============================================================================
PowerButton::PowerButton (const juce::Colour&)
{
    button.setEdgeIndent (3);
    button.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    button.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    // Without this a click would not change the toggle state, and neither the parameter nor the
    // enable list would follow.
    button.setClickingTogglesState (true);
    // JUCE also calls this for hover and press changes, so updateEnableList has to be harmless
    // when repeated with the same toggle state.
    button.onStateChange = [this] { updateEnableList(); };
    addAndMakeVisible (button);
}

PowerButton::~PowerButton()
{
    // The attachment goes before the button it listens to.
    attachment.reset();
}

void PowerButton::setButtonColour (juce::Colour powerColour)
{
    const auto on = makeIcon (BinaryData::PowerButton_svg, BinaryData::PowerButton_svgSize, powerColour);
    const auto off = makeIcon (BinaryData::PowerButton_svg, BinaryData::PowerButton_svgSize, juce::Colour (darkGrey));
    // The order is normal, over, down, disabled, then the same four for the "on" state. Pressing
    // therefore previews the state the click leads to: the lit icon while off, the dark one while
    // on. The button keeps its own copies, so the local drawables may go at the end of the method.
    button.setImages (off.get(), off.get(), on.get(), off.get(), on.get(), on.get(), off.get());
}

void PowerButton::attachToParameter (juce::AudioProcessorValueTreeState& vts, const juce::String& paramID)
{
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (vts, paramID, button);
    // Called directly because the button reports only changes: if the parameter already matches
    // the toggle state, the attachment triggers no callback.
    updateEnableList();
}

void PowerButton::addToEnableList (juce::Component* component)
{
    enableList.add (component);
    // Brings a newly listed component in line at once, without waiting for the next click.
    updateEnableList();
}

void PowerButton::resized()
{
    // The icon is a square of 60% of the shorter side, centred: in a 30 by 30 area it is 18 wide
    // and starts at 6.
    const auto s = (int) ((float) juce::jmin (getWidth(), getHeight()) * 0.6f);
    button.setBounds (getWidth() / 2 - s / 2, getHeight() / 2 - s / 2, s, s);
}

void PowerButton::updateEnableList()
{
    // Disabling a component makes its children report disabled too, but leaves their own flags
    // alone. Switching the power back on therefore restores what setParamComponentsEnabled chose
    // for each control.
    const auto isOn = button.getToggleState();
    for (auto& component : enableList)
        if (component != nullptr)
            component->setEnabled (isOn);
}

//==============================================================================
KnobsComponent::~KnobsComponent()
{
    // Custom components first, then buttons, boxes and sliders, each last to first.
    customComponents.clear();
    buttons.clear();
    boxes.clear();
    sliders.clear();
}

int KnobsComponent::getNumControls() const noexcept
{
    // Custom components that were not moved into another array count as well, since resized picks
    // its pattern from this total.
    return sliders.size() + boxes.size() + buttons.size() + customComponents.size();
}

// Generates the controls in the order of the processor's parameters. Float parameters become
// sliders, choices become boxes and bools become buttons; other kinds get no control. Each control
// is registered with the host context provider, attached to its parameter and then handed to the
// owned array of its kind. It appends to those arrays without clearing them, so it is meant to run
// once per component.
void KnobsComponent::createControls (BaseProcessor& proc, ferrox::HostContextProvider& hostContextProvider)
{
    // Set before anything is created, because the loop below asks the current look-and-feel to
    // make the sliders.
    if (auto* customLNF = proc.getCustomLookAndFeel())
        setLookAndFeel (customLNF);

    // Must run before the parameter loop, which reads the names of these components to decide
    // which parameters they already cover. The result tells where they go relative to the
    // generated controls.
    const auto customGoFirst = proc.getCustomComponents (customComponents, hostContextProvider);
    const auto& uiOptions = proc.getUIOptions();
    auto& vts = proc.getVTS();

    const auto takenOverByCustomComponent = [this] (const juce::String& paramID)
    {
        // A custom component claims a parameter by carrying its ID followed by two underscores
        // anywhere in its name, so "freq__" claims "freq", and one name can claim several
        // parameters.
        for (auto* component : customComponents)
            if (component->getName().contains (paramID + "__"))
                return true;
        return false;
    };

    for (auto* parameter : proc.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto paramID = ranged->getParameterID();
        if (uiOptions.paramIDsToSkip.contains (paramID) || takenOverByCustomComponent (paramID))
            continue;

        if (auto* floatParam = dynamic_cast<ferrox::FloatParameter*> (ranged))
        {
            std::unique_ptr<ModulatableSlider> slider;
            // A ProcessorLNF may supply its own kind of knob; under any other look-and-feel the
            // standard modulatable slider is used.
            if (auto* processorLNF = dynamic_cast<ProcessorLNF*> (&getLookAndFeel()))
                slider = processorLNF->createSlider (*floatParam, hostContextProvider);
            else
                slider = std::make_unique<ModulatableSlider> (*floatParam, hostContextProvider);
            jassert (slider != nullptr); // the look-and-feel must always make a knob

            addAndMakeVisible (*slider);
            slider->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (vts, paramID, *slider);
            hostContextProvider.registerParameterComponent (*slider, *ranged);
            // setParamComponentsEnabled finds controls by this ID when a cable is plugged or
            // unplugged, so it has to equal the parameter's ID.
            slider->setComponentID (paramID);
            slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            slider->setName (ranged->getName (1024));
            slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
            sliders.add (slider.release());
        }
        else if (auto* choiceParam = dynamic_cast<juce::AudioParameterChoice*> (ranged))
        {
            auto box = std::make_unique<BoxWithAttachment> (juce::String());
            hostContextProvider.registerParameterComponent (*box, *ranged);
            addAndMakeVisible (*box);
            box->setComponentID (paramID);
            box->setName (ranged->getName (1024));
            // IDs start at 1, since 0 means no selection in a ComboBox. The items must be in place
            // before the attachment maps the parameter's value to one of them.
            box->addItemList (choiceParam->choices, 1);
            // Without a notification: a queued one would reach the attachment
            // after it is made and write this first entry into the parameter
            // (the attachment's own first update is queued too when a host
            // builds the editor off the message thread).
            box->setSelectedItemIndex (0, juce::dontSendNotification);
            box->setScrollWheelEnabled (true);
            box->attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (vts, paramID, *box);
            boxes.add (box.release());
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
        {
            if (paramID == "on_off")
                continue; // the power button serves it

            auto button = std::make_unique<ButtonWithAttachment> (juce::String());
            hostContextProvider.registerParameterComponent (*button, *ranged);
            addAndMakeVisible (*button);
            button->setComponentID (paramID);
            button->setButtonText (ranged->getName (1024));
            button->setClickingTogglesState (true);
            button->attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (vts, paramID, *button);
            buttons.add (button.release());
        }
    }

    // The processor's own sliders and boxes join the generated ones, in front
    // (keeping their order) or behind (in reverse order, last taken first).
    for (int i = customComponents.size(); --i >= 0;)
    {
        // Walking down keeps the remaining indices valid while entries are removed. With custom
        // sliders A and B and a generated slider G, inserting in front gives A, B, G and appending
        // gives G, B, A.
        auto* component = customComponents[i];
        addAndMakeVisible (component);

        if (auto* slider = dynamic_cast<juce::Slider*> (component))
        {
            slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            // Gives up ownership without deleting, so that the slider has exactly one owner once
            // it is in the other array. Left in both, it would be deleted twice.
            customComponents.removeObject (component, false);
            if (customGoFirst)
                sliders.insert (0, slider);
            else
                sliders.add (slider);
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (component))
        {
            customComponents.removeObject (component, false);
            if (customGoFirst)
                boxes.insert (0, box);
            else
                boxes.add (box);
        }
    }
}

void KnobsComponent::setColours (juce::Colour contrast, juce::Colour accent)
{
    // The contrast colour is kept because paint draws the names with it; the controls get their
    // colours directly below.
    contrastColour = contrast;
    accentColour = accent;

    for (auto* slider : sliders)
    {
        slider->setColour (juce::Slider::textBoxOutlineColourId, contrast);
        slider->setColour (juce::Slider::textBoxTextColourId, contrast);
        slider->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentWhite);
        slider->setColour (juce::Slider::textBoxHighlightColourId, accent.withAlpha ((juce::uint8) 140));
        slider->setColour (juce::Slider::thumbColourId, accent);
    }

    for (auto* box : boxes)
    {
        box->setColour (juce::ComboBox::outlineColourId, contrast);
        box->setColour (juce::ComboBox::textColourId, contrast);
        box->setColour (juce::ComboBox::arrowColourId, contrast);
    }

    for (auto* button : buttons)
    {
        button->setColour (juce::TextButton::buttonColourId, contrast.withAlpha ((juce::uint8) 102));
        button->setColour (juce::TextButton::buttonOnColourId, accent);
        button->setColour (juce::TextButton::textColourOnId, contrast);
    }

    repaint();
}

void KnobsComponent::paint (juce::Graphics& g)
{
    // Names are dimmed to 60% opacity (153 of 255) while the power button has this component
    // disabled.
    g.setColour (contrastColour.withAlpha ((juce::uint8) (isEnabled() ? 255 : 153)));

    const auto labelH = r (0.115f * (float) getHeight());
    const auto offset = r (0.157f * (float) getHeight());

    // Writes a control's name just above it, k pixels lower for sliders. In a view 200 high the
    // label is 23 tall and the offset 31, so a slider at y 43 has its name at 43 + 6 - 31 = 18,
    // ending at 41. A control without width has not been placed and gets no name.
    const auto drawName = [&] (const juce::Component& control, int k)
    {
        const auto bounds = control.getBounds();
        if (bounds.getWidth() <= 0)
            return;

        const auto name = control.getName();
        const auto maxWidth = r (0.8f * (float) bounds.getWidth());
        auto font = juce::Font ((float) labelH - 2.0f, juce::Font::bold);
        // Shrinks in half-point steps until the name fits 80% of the control's width. The lower
        // limit ends the loop for names that never fit.
        while (font.getHeight() > 0.5f && (int) std::ceil (font.getStringWidthFloat (name)) > maxWidth)
            font = font.withHeight (font.getHeight() - 0.5f);

        g.setFont (font);
        g.drawFittedText (name, bounds.getX(), bounds.getY() + k - offset, bounds.getWidth(), labelH,
                          juce::Justification::centred, 1);
    };

    for (auto* slider : sliders)
        drawName (*slider, 6);
    for (auto* box : boxes)
        drawName (*box, 0);
}

// Chooses a fixed pattern from the total number of controls. Sliders are placed first, then boxes,
// then buttons, and the text boxes are resized along with the sliders because their size depends
// on the view. The patterns overlap cells on purpose of the geometry, so changing one fraction
// shifts a control against its neighbours.
void KnobsComponent::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto n = getNumControls();
    if (n == 0)
        return;

    const auto fH = (float) H;
    const auto fW = (float) W;
    const auto labelH = r (0.115f * fH);
    const auto A = H - labelH;
    // A single control is sized by the height below the label, several by an equal share of the
    // width. At 300 by 200 the label is 23, so one control gets 177 and each of two gets 145.
    const auto d = n >= 2 ? (W - 10) / n : A;
    const auto e = r (0.107f * fH);
    const auto f = r (0.214f * fH);

    const auto setTextBox = [] (juce::Slider& slider, int w, int h)
    { slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, w, h); };

    if (n == 1)
    {
        if (! sliders.isEmpty())
        {
            setTextBox (*sliders[0], 4 * d / 5, r (0.137f * fH));
            sliders[0]->setBounds ((W - d) / 2, e, d - 5, d - 5);
        }
        else if (! boxes.isEmpty())
            boxes[0]->setBounds (W / 2 - (W - f) / 2, H / 2 - f / 2, W - f, f);
        else if (! buttons.isEmpty())
            buttons[0]->setBounds ((W - d) / 2, (A - f) / 2 + e, d - 5, f);
        else
            customComponents[0]->setBounds (0, 0, W, H);
        return;
    }

    if (n == 2 || n == 3)
    {
        // Centres the row: with width 300 and three controls each share is 96, and the row starts
        // at (300 - 288) / 2 = 6. x then runs on through all the loops, so the kinds follow each
        // other without gaps.
        auto x = (W - n * d) / 2;
        const auto sliderY = n == 2 ? e : f;
        // Boxes and buttons are only f high and are centred against the square sliders. At 300 by
        // 200 both formulas give 88.
        const auto rowY = n == 2 ? (A - f) / 2 + e : f + (A - 2 * f) / 2;

        for (auto* slider : sliders)
        {
            setTextBox (*slider, 4 * d / 5, r (0.137f * fH));
            slider->setBounds (x, sliderY, d, d);
            x += d;
        }
        for (auto* box : boxes)
        {
            box->setBounds (x, rowY, d - 5, f);
            x += d;
        }
        for (auto* button : buttons)
        {
            button->setBounds (x, rowY, d - 5, f);
            x += d;
        }
        // In a pair, a custom component gets its share of the width and the full height, since it
        // draws its own content.
        if (n == 2)
        {
            for (auto* component : customComponents)
            {
                component->setBounds (x, 0, d, H);
                x += d;
            }
        }
        return;
    }

    // The five-and-four-cell patterns: sliders take the first cells, then boxes, then buttons.
    const auto placeInCells = [&] (const std::vector<juce::Rectangle<int>>& cells, int sliderTextBoxWidthLoss,
                                   const std::function<juce::Rectangle<int> (juce::Rectangle<int>)>& boxBounds)
    {
        // The cell index is shared by the three loops, so each kind continues where the last one
        // stopped. The size checks end the placement once the cells are used up.
        size_t cell = 0;
        for (auto* slider : sliders)
        {
            if (cell >= cells.size())
                return;
            const auto c = cells[cell++];
            setTextBox (*slider, c.getWidth() - sliderTextBoxWidthLoss, r (0.123f * fH));
            slider->setBounds (c);
        }
        for (auto* box : boxes)
        {
            if (cell >= cells.size())
                return;
            box->setBounds (boxBounds (cells[cell++]));
        }
        for (auto* button : buttons)
        {
            if (cell >= cells.size())
                return;
            const auto c = cells[cell++];
            // Moves the button down inside its square cell: with f at 43 the shift is 430 / 6 = 71
            // in integer division.
            button->setBounds (c.getX(), c.getY() + 10 * f / 6, c.getWidth(), f);
        }
    };

    if (n == 4)
    {
        // Four squares in a zigzag, each stepping less than its own width. At 300 by 200 they are
        // 92 wide at x 0, 69, 138 and 207, alternately at y 29 and 58, so the last one ends at
        // 299.
        const auto s = r (0.308f * fW);
        const auto u = r (0.231f * fW);
        const auto v = r (0.143f * fH);
        placeInCells ({ { 0, v, s, s }, { u, 2 * v, s, s }, { 2 * u, v, s, s }, { 3 * u, 2 * v, s, s } }, 15,
                      [f] (juce::Rectangle<int> c) { return juce::Rectangle<int> (c.getX() - 5, c.getY() + 2 * f, c.getWidth(), f); });
        return;
    }

    if (n == 5)
    {
        if (sliders.size() == 5)
        {
            // Five sliders form an arch: the first two go down the left side, the next two up the
            // right, and the fifth sits at the top in the middle.
            const auto s = r (0.215f * fW);
            placeInCells ({ { r (0.02f * fH), r (0.25f * fH), s, s },
                            { r (0.21f * fW), r (0.6f * fH), s, s },
                            { r (0.56f * fW), r (0.6f * fH), s, s },
                            { r (0.75f * fW), r (0.25f * fH), s, s },
                            { r (0.39f * fW), r (0.11f * fH), s, s } },
                          10, [] (juce::Rectangle<int> c) { return c; });
            return;
        }

        // A mixed set gets four square cells and a flat fifth one at the upper right. Whatever
        // comes last in the order of sliders, boxes and buttons lands in that flat cell.
        const auto s = r (0.288f * fW);
        const auto a = r (0.464f * fH);
        placeInCells ({ { 0, a, s, s },
                        { r (0.223f * fW), r (0.107f * fH), s, s },
                        { r (0.442f * fW), a, s, s },
                        { r (0.692f * fW), a, s, s },
                        { r (0.558f * fW), r (0.179f * fH), r (0.346f * fW), f } },
                      10, [f] (juce::Rectangle<int> c) { return juce::Rectangle<int> (c.getX(), c.getY(), c.getWidth(), juce::jmax (0, 5 * f / 6)); });
        return;
    }

    // Six or more: a row of vertical sliders; nothing else is placed.
    const auto g = (W - 10) / n;
    auto x = r (0.019f * fW) + 2;
    for (auto* slider : sliders)
    {
        // Rotary knobs would be too small at this count. With width 300 and six sliders each step
        // is 48, the first slider starts at 8 and the last ends at 292.
        slider->setSliderStyle (juce::Slider::LinearVertical);
        setTextBox (*slider, g - 2, r (0.11f * fH));
        slider->setBounds (x, e, g - 4, H - e);
        x += g;
    }
}

//==============================================================================
juce::Colour ProcessorEditor::getContrastColour (juce::Colour backgroundColour)
{
    const auto red = backgroundColour.getFloatRed();
    const auto green = backgroundColour.getFloatGreen();
    const auto blue = backgroundColour.getFloatBlue();
    // Weighted brightness from 0 to 1, as the weights add up to 1; alpha is ignored. Pure green
    // gives about 0.83 and gets black text, pure red about 0.49 and gets white.
    const auto brightness = std::sqrt (0.241f * red * red + 0.691f * green * green + 0.068f * blue * blue);
    return brightness >= 0.5f ? juce::Colours::black : juce::Colours::white;
}

// Contrast colour and power button are initialised from procUI, and members are initialised in
// declaration order, so procUI has to be declared before them. In the body the controls must exist
// before the enabled states for unplugged ports are applied, because those look the controls up
// among the children of knobs.
ProcessorEditor::ProcessorEditor (BaseProcessor& processor, ProcessorChain& procChain, ferrox::HostContextProvider& hostContextProvider)
    : proc (processor),
      chain (procChain),
      procUI (processor.getUIOptions()),
      contrastColour (getContrastColour (procUI.backgroundColour)),
      powerButton (procUI.powerColour),
      lnfAllocator (ferrox::getSharedLNFAllocator())
{
    knobs.createControls (proc, hostContextProvider);
    knobs.setColours (contrastColour, procUI.powerColour);
    knobs.setSize (knobs.getWidth(), 100);
    addAndMakeVisible (knobs);

    powerButton.setButtonColour (procUI.powerColour);
    // The whole knobs component is listed, so one flag switches all controls while the ports and
    // the title buttons stay usable.
    powerButton.addToEnableList (&knobs);
    powerButton.attachToParameter (proc.getVTS(), "on_off");
    addAndMakeVisible (powerButton);

    if (auto icon = makeIcon (BinaryData::xsolid_svg, BinaryData::xsolid_svgSize, contrastColour))
        xButton.setImages (icon.get());
    addAndMakeVisible (xButton);

    // The chain's fixed input and output processors have no settings menu.
    if (! isIOProcessor())
    {
        if (auto icon = makeIcon (BinaryData::cogsolid_svg, BinaryData::cogsolid_svgSize, contrastColour))
            settingsButton.setImages (icon.get());
        addAndMakeVisible (settingsButton);
        settingsButton.onClick = [this] { showSettingsMenu(); };
    }

    // The processor's own look-and-feel wins; otherwise the editor uses the instance obtained from
    // the shared allocator.
    if (auto* customLNF = proc.getCustomLookAndFeel())
        setLookAndFeel (customLNF);
    else
        setLookAndFeel (lnfAllocator->getLookAndFeel<ProcessorLNF>());

    for (int i = 0; i < proc.getNumInputs(); ++i)
    {
        // The port gets the panel's background colour, which it paints as its disc once a cable is
        // connected.
        auto* port = inputPorts.add (std::make_unique<Port> (procUI.backgroundColour, proc.getInputPortType (i), true));
        port->setTooltip (proc.getPortName (i, true));
        addAndMakeVisible (port);
    }

    for (int i = 0; i < proc.getNumOutputs(); ++i)
    {
        auto* port = outputPorts.add (std::make_unique<Port> (procUI.backgroundColour, proc.getOutputPortType (i), false));
        port->setTooltip (proc.getPortName (i, false));
        addAndMakeVisible (port);
    }

    // With nothing plugged in, the controls a port would replace are live and
    // the controls that need the port are greyed.
    for (int i = 0; i < proc.getNumInputs(); ++i)
        toggleParamsForInputPort (i, false);

    // The callback captures this editor, so the connection is kept in a member for the destructor
    // to cut.
    uiOptionsConnection = proc.uiOptionsChanged.connect ([this] { uiOptionsChanged(); });

    proc.editor = this;
    setBroughtToFrontOnMouseClick (true);
}

ProcessorEditor::~ProcessorEditor()
{
    lnfAllocator.reset();
    // Once this is cut, a change of the processor's options can no longer call into the editor
    // being destroyed.
    uiOptionsConnection.disconnect();
    for (auto& connection : boardConnections)
        connection.disconnect();
    setLookAndFeel (nullptr);
}

bool ProcessorEditor::isIOProcessor() const noexcept
{
    // Compares addresses, so it identifies the two instances held by the chain and not a type of
    // processor.
    return &proc == &chain.getInputProcessor() || &proc == &chain.getOutputProcessor();
}

void ProcessorEditor::uiOptionsChanged()
{
    // Recomputed first, because the knobs take it as an argument and the title is painted with it.
    contrastColour = getContrastColour (procUI.backgroundColour);
    knobs.setColours (contrastColour, procUI.powerColour);
    powerButton.setButtonColour (procUI.powerColour);
    repaint();
}

void ProcessorEditor::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto& background = procUI.backgroundColour;
    // Each channel is scaled to 80% and alpha is kept: 200 becomes 160.
    const auto darker = juce::Colour ((juce::uint8) (background.getRed() * 0.8f),
                                      (juce::uint8) (background.getGreen() * 0.8f),
                                      (juce::uint8) (background.getBlue() * 0.8f),
                                      background.getAlpha());
    g.setGradientFill (juce::ColourGradient (background, 0.0f, 0.0f, darker, (float) getWidth(), (float) getWidth(), false));
    g.fillRoundedRectangle (bounds, 5.0f);

    if (procUI.image != nullptr)
        procUI.image->drawWithin (g, juce::Rectangle<float> (5.0f, 5.0f, (float) juce::jmax (0, getWidth() - 10), (float) juce::jmax (0, getHeight() - 10)),
                                  juce::RectanglePlacement::stretchToFit, 1.0f);

    g.setColour (contrastColour);
    g.setFont (juce::Font ((float) r (0.139f * (float) getHeight()), juce::Font::bold));
    // The title leaves 50 pixels free on the right, but its box never gets narrower than 100:
    // width 300 gives 250, width 100 gives 150 - 50 = 100.
    g.drawFittedText (proc.getName(), 5, 0, juce::jmax (getWidth(), 150) - 50, r (0.167f * (float) getHeight()),
                      juce::Justification::centredLeft, 1);
}

void ProcessorEditor::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto fW = (float) W;
    const auto fH = (float) H;

    const auto m = r (0.015f * fW);
    const auto t = r (0.167f * fH);
    // The knobs begin right below the title, which uses the same 0.167 of the height. At 400 by
    // 200 the margin is 6 and the title 33, leaving 388 by 161.
    knobs.setBounds (m, t, W - 2 * m, H - m - t);

    // The three title buttons share square slots of a tenth of the width, counted from the right
    // edge. At width 400 a slot is 40: settings start at 284, power at 320 and the "x" at 366,
    // each inset by its own margin. For the chain's input and output processors none of them gets
    // bounds, so they stay empty and cannot be clicked.
    if (! isIOProcessor())
    {
        const auto f = r (0.1f * fW);
        const auto e = r (0.01f * fW);
        const auto g = r (0.015f * fW);
        settingsButton.setBounds (W - 3 * f + e, e, juce::jmax (0, f - 2 * e), juce::jmax (0, f - 2 * e));
        powerButton.setBounds (W - 2 * f, 0, f, f);
        xButton.setBounds (W - f + g, g, juce::jmax (0, f - 2 * g), juce::jmax (0, f - 2 * g));
    }

    // Ports are centred on the side edges, so half of each lies outside the editor. At height 200
    // a port is 34 wide and an input starts at x -17. Two inputs get steps of 100, with their tops
    // at 50 and 150.
    const auto p = r (0.17f * fH);
    if (const auto k = inputPorts.size(); k > 0)
    {
        const auto step = H / k;
        for (int i = 0; i < k; ++i)
            inputPorts[i]->setBounds (-(p / 2), step / 2 + i * step, p, p);
    }
    if (const auto q = outputPorts.size(); q > 0)
    {
        const auto step = H / q;
        for (int j = 0; j < q; ++j)
            outputPorts[j]->setBounds (W - p / 2, step / 2 + j * step, p, p);
    }
}

void ProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // Remembered in editor coordinates and sent with every drag request, so the receiver can tell
    // which point of the panel was grabbed.
    mouseDownOffset = e.getEventRelativeTo (this).getPosition();
}

void ProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    dragRequest (*this, e, mouseDownOffset, false);
}

void ProcessorEditor::mouseUp (const juce::MouseEvent& e)
{
    // The final argument marks the end of the gesture. It is sent after a plain click too, so
    // receivers must accept an end without any drag before it.
    dragRequest (*this, e, mouseDownOffset, true);
}

juce::Point<int> ProcessorEditor::getPortLocation (int portIndex, bool isInput) const
{
    // An OwnedArray returns null for an index out of range, so an unknown port yields the editor's
    // top left corner.
    const auto* port = isInput ? inputPorts[portIndex] : outputPorts[portIndex];
    if (port == nullptr)
        return getPosition();

    // The centre of the port in the parent's coordinates. An editor at (100, 50) with a 34 pixel
    // port at (-17, 50) gives (100, 117).
    return getPosition() + port->getPosition() + juce::Point<int> (port->getWidth() / 2, port->getHeight() / 2);
}

void ProcessorEditor::showSettingsMenu()
{
    juce::PopupMenu menu;
    auto options = juce::PopupMenu::Options().withTargetScreenArea (juce::Rectangle<int> {}.withPosition (juce::Desktop::getMousePosition()));
    // Menu and options go by reference: the callback adds the items and completes the options
    // before the menu is shown.
    processorSettingsCallback (menu, options);
    menu.showMenuAsync (options);
}

void ProcessorEditor::processorSettingsCallback (juce::PopupMenu& menu, juce::PopupMenu::Options& options)
{
    proc.addToPopupMenu (menu);

    // Captures the processor and not the editor, since resetting needs nothing from the view. The
    // processor has to outlive the open menu.
    menu.addItem ("Reset",
                  [&processor = proc]
                  {
                      // Starts a new transaction so that undoing the reset does not also undo the
                      // edit before it. A tree without an undo manager is reset all the same.
                      if (auto* um = processor.getVTS().undoManager)
                          um->beginNewTransaction();

                      for (auto* parameter : processor.getParameters())
                      {
                          auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                          // Reset leaves the power state as it is, so a bypassed processor stays
                          // bypassed.
                          if (ranged == nullptr || ranged->getParameterID() == "on_off")
                              continue;
                          ranged->setValueNotifyingHost (ranged->getDefaultValue());
                      }

                      if (auto* netlistList = processor.getNetlist())
                      {
                          for (auto& quantity : netlistList->quantities)
                          {
                              // The value is stored before the flag, so a reader that sees the
                              // flag set also finds the new value.
                              quantity.value.store (quantity.defaultValue);
                              quantity.needsUpdate.store (true);
                          }
                      }
                  });

    juce::PopupMenu replaceMenu;
    int menuID = 100;
    chain.getProcStore().createProcReplaceList (replaceMenu, menuID, &proc);
    // The submenu is added only when the store offers at least one replacement that can be chosen.
    if (replaceMenu.containsAnyActiveItems())
        menu.addSubMenu ("Replace", replaceMenu);

    menu.addItem ("Duplicate", [this] { duplicateRequest (*this); });
    menu.addItem ("Info", [this] { showInfoRequest (proc); });

    menu.setLookAndFeel (lnfAllocator->getLookAndFeel<ProcessorLNF>());
    // The options methods return modified copies, so the result has to be assigned back. With the
    // parent component set, the menu opens inside the board and not as a window of its own.
    options = options.withParentComponent (getParentComponent()).withStandardItemHeight (27);
}

// Updates both ends of one cable. Either editor may be null, in which case that end is skipped.
void ProcessorEditor::setConnectionStatus (ProcessorEditor* startEditor, ProcessorEditor* endEditor,
                                           const ConnectionInfo& connection, bool isConnected)
{
    if (startEditor != nullptr)
    {
        if (auto* port = startEditor->getOutputPort (connection.startPort))
        {
            // Another cable on the same output keeps the port drawn connected.
            auto stillConnected = false;
            // An output can feed several cables. If cables A and B share output 0 and A is
            // removed, B still differs from A and keeps the port drawn connected. Comparing
            // against the given connection makes this work whether or not it has already left the
            // list.
            if (const auto* start = connection.startProc; start != nullptr && connection.startPort < start->getNumOutputs())
                for (const auto& other : start->getOutputConnections (connection.startPort))
                    stillConnected = stillConnected || other != connection;
            port->setConnectionStatus (isConnected || stillConnected);
        }
    }

    if (endEditor == nullptr)
        return;

    // An input takes the new state directly, without looking for other cables.
    if (auto* port = endEditor->getInputPort (connection.endPort))
        port->setConnectionStatus (isConnected);

    // The controls follow the input port: those it replaces are greyed while it is plugged, and
    // those it needs come alive.
    endEditor->toggleParamsForInputPort (connection.endPort, isConnected);
}

void ProcessorEditor::toggleParamsForInputPort (int portIndex, bool isConnected)
{
    // Both maps go from port index to parameter IDs and are applied in opposite senses. A port in
    // neither map changes nothing. If an ID were listed in both for the same port, the second call
    // would decide.
    const auto& disabledWhenConnected = proc.getParametersDisabledWhenConnected();
    if (const auto it = disabledWhenConnected.find (portIndex); it != disabledWhenConnected.end())
        setParamComponentsEnabled (it->second, ! isConnected);

    const auto& enabledWhenConnected = proc.getParametersEnabledWhenConnected();
    if (const auto it = enabledWhenConnected.find (portIndex); it != enabledWhenConnected.end())
        setParamComponentsEnabled (it->second, isConnected);
}

void ProcessorEditor::setParamComponentsEnabled (const juce::StringArray& paramIDs, bool shouldBeEnabled)
{
    // Looks only at direct children and compares component IDs, so a custom component takes part
    // only if it carries a parameter's ID. This sets the child's own flag; with the power off the
    // control stays greyed either way.
    for (auto* child : knobs.getChildren())
        if (paramIDs.contains (child->getComponentID()))
            child->setEnabled (shouldBeEnabled);
}
