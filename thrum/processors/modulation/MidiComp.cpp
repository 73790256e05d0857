/*
 * The editor polls the processor on a timer: each repaint asks it for the range, the controller
 * value and the controller number, and draws the whole gauge anew from them. The marks and the
 * needle go through the same angleFor(), which keeps them on one scale. The buttons work the other
 * way, "Bipolar" through a parameter attachment and "Learn" through setLearning(). The constructor
 * makes both links and starts the timer, and the destructor undoes them.
 */
#include "MidiComp.h"

#include "MidiModulator.h"

#include <array>

namespace
{
const juce::Colour red { 0xFFFF4848 }; // pure red brightened by 0.4
const juce::Colour yellow { 0xFFFFFF00 };
const juce::Colour majorMarkColour { 0xFFA4A4A4 }; // grey brightened by 0.4
// The alpha 0xA6 (166 of 255, about 65 %) lets the black face through, so these marks stay dimmer
// than the major ones.
const juce::Colour minorMarkColour { 0xA6808080 };

constexpr float degreesToRadians = juce::MathConstants<float>::pi / 180.0f;

// An unlit button shows the colour as outline and text; a lit one is filled with it and turns its
// text black to stay readable.
void setButtonColours (juce::TextButton& button, juce::Colour colour)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::ComboBox::outlineColourId, colour);
    button.setColour (juce::TextButton::textColourOffId, colour);
    button.setColour (juce::TextButton::buttonOnColourId, colour);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
}

// The minor marks: the finer steps strictly inside each scale that are not major values.
constexpr std::array<float, 16> bipolarMinors { -0.9f, -0.8f, -0.7f, -0.6f, -0.4f, -0.3f, -0.2f, -0.1f,
                                                0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f };
// Of the 19 steps of 0.05 between 0 and 1, the three major values drop out. Both minor tables must
// keep the same length, since paint() chooses between them in one conditional expression, which
// needs a common type.
constexpr std::array<float, 16> unipolarMinors { 0.05f, 0.1f, 0.15f, 0.2f, 0.3f, 0.35f, 0.4f, 0.45f,
                                                 0.55f, 0.6f, 0.65f, 0.7f, 0.8f, 0.85f, 0.9f, 0.95f };
constexpr std::array<float, 5> bipolarMajors { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f };
// Both major tables land on -60, -30, 0, 30 and 60 degrees, so a change of range relabels the dial
// without moving its marks.
constexpr std::array<float, 5> unipolarMajors { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
} // namespace

void TunerButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto base = findColour (getToggleState() ? buttonOnColourId : buttonColourId)
                    .withMultipliedSaturation (hasKeyboardFocus (true) ? 1.3f : 0.9f)
                    .withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f);
    // This shows on an unlit button too: its base is transparent black, which contrasting()
    // overlays with white, at 20 % when pressed and 5 % when hovered. Pressed wins when both hold.
    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        base = base.contrasting (shouldDrawButtonAsDown ? 0.2f : 0.05f);

    // A stroke is centred on its path, so half a pixel of inset keeps the one-pixel outline inside
    // the component's clip.
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds, 3.0f, 1.0f);
    g.setColour (base);
    g.fillRoundedRectangle (bounds, 3.0f);

    getLookAndFeel().drawButtonText (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

MidiComp::MidiComp (MidiModulator& proc) : processor (proc)
{
    // The parameter is dereferenced unchecked, so this id must match the one in the processor's
    // layout. The attachment also sets the button to the parameter's present value.
    bipolarAttachment = std::make_unique<juce::ButtonParameterAttachment> (*processor.getVTS().getParameter ("bipolar"), bipolarButton, nullptr);
    learnButton.onClick = [this] { processor.setLearning (learnButton.getToggleState()); };

    setButtonColours (bipolarButton, red);
    setButtonColours (learnButton, yellow);
    for (auto* button : { &bipolarButton, &learnButton })
    {
        // Both handlers read the toggle state after the click. Without this it would never flip,
        // and "Learn" would keep sending false.
        button->setClickingTogglesState (true);
        addAndMakeVisible (button);
    }

    startTimer (repaintPeriodMs);
}

MidiComp::~MidiComp()
{
    // A new editor starts with "Learn" off, so learning ends with this one.
    processor.setLearning (false);
    // The attachment listens to bipolarButton, so it has to go while the button still exists.
    bipolarAttachment.reset();
    stopTimer();
}

// The margin comes from the width and serves as the top inset too. At 200 x 100 it is 6, the
// buttons are 45 x 15, and "Bipolar" starts at x = 200 - 6 - 45 = 149.
void MidiComp::resized()
{
    const auto width = getWidth();
    const auto margin = juce::roundToInt (0.03 * width);
    const auto buttonWidth = juce::roundToInt (0.225 * width);
    const auto buttonHeight = juce::roundToInt (0.15 * getHeight());
    learnButton.setBounds (margin, margin, buttonWidth, buttonHeight);
    bipolarButton.setBounds (width - margin - buttonWidth, margin, buttonWidth, buttonHeight);
}

// The value must be on the scale the flag names: 0.5 is 30 degrees when bipolar but upright when
// unipolar. One controller value gives the same angle on either scale, as 60 (2u - 1) = 120u - 60.
float MidiComp::angleFor (float scaleValue, bool bipolar) noexcept
{
    // Both scales span -60 to +60 degrees from the vertical.
    return (bipolar ? 60.0f * scaleValue : 120.0f * scaleValue - 60.0f) * degreesToRadians;
}

void MidiComp::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 20.0f);

    const auto textHeight = juce::jmin (height, juce::roundToInt (0.3 * height));
    const auto inset = juce::roundToInt (0.05 * height);
    const juce::Point<float> pivot { (float) (inset + juce::jmax (0, width - 2 * inset) / 2), (float) height };
    const auto space = juce::jmax (0, height - textHeight);
    // The inner jmin keeps the radius from going negative in a tiny component. At height 200 the
    // text takes 60, leaving 140, and the radius is 140 - 5 = 135.
    const auto radius = (float) (space - juce::jmin (space, juce::roundToInt (0.025 * height)));

    // Read once, so that marks, labels and needle agree even if the parameter changes during the
    // paint.
    const auto bipolar = processor.isBipolar();
    // Screen y grows downwards, hence the minus: angle 0 points straight up from the pivot on the
    // bottom edge.
    const auto pointAt = [pivot] (float angle, float distance) {
        return pivot + juce::Point<float> { distance * std::sin (angle), -distance * std::cos (angle) };
    };

    g.setFont (0.14f * radius);
    for (auto major : bipolar ? bipolarMajors : unipolarMajors)
    {
        const auto angle = angleFor (major, bipolar);
        g.setColour (majorMarkColour);
        g.drawLine ({ pointAt (angle, 0.85f * radius), pointAt (angle, radius) }, 2.5f);

        const auto side = juce::roundToInt (0.2f * radius);
        // Moving back by half the box's side centres the label on its point beyond the arc.
        const auto corner = (pointAt (angle, 1.15f * radius) - juce::Point<float> { 0.1f * radius, 0.1f * radius }).roundToInt();
        g.drawFittedText (juce::String (major, 0), corner.x, corner.y, side, side, juce::Justification::centred, 1);
    }

    g.setColour (minorMarkColour);
    for (auto minor : bipolar ? bipolarMinors : unipolarMinors)
    {
        const auto angle = angleFor (minor, bipolar);
        g.drawLine ({ pointAt (angle, 0.925f * radius), pointAt (angle, radius) }, 1.5f);
    }

    // The same function sets the audio output's target, so the needle and the modulation share one
    // scaling.
    const auto needleValue = MidiModulator::scaleControllerValue (processor.getControllerValue(), bipolar);
    g.setColour (red.withAlpha ((juce::uint8) (isEnabled() ? 255 : 128)));
    g.drawLine ({ pivot, pointAt (angleFor (needleValue, bipolar), 0.925f * radius) }, 2.5f);

    g.setColour (yellow);
    g.setFont (0.4f * (float) juce::roundToInt (0.3 * height));
    g.drawFittedText ("CC " + juce::String (processor.getControllerNumber()),
                      0, 0, width, juce::jmin (juce::roundToInt (0.2 * height), textHeight),
                      juce::Justification::centred, 1);
}
