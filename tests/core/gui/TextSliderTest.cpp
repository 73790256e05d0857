// Window tests: need a display (Xvfb under test.sh).
#include "HostContextTestHelpers.h"

#include <gtest/gtest.h>
#include <thrum/core/gui/BottomBarLNF.h>
#include <thrum/core/gui/TextSlider.h>

namespace
{
// Puts a slider into the editor of the base fixture. The base is built first, so the provider
// already exists when the slider is initialised with it.
struct TextSliderFixture : ferrox::test::ProviderFixture
{
    TextSliderFixture()
    {
        slider->setName ("Input");
        slider->setRange (0.0, 1.0);
        slider->setBounds (0, 0, 240, 30);
        editor.addAndMakeVisible (*slider);
        editor.addToDesktop (0);
        editor.setVisible (true);
    }

    ~TextSliderFixture()
    {
        // The slider goes before the window is taken down, and also before the parameter and the
        // provider that it was built with.
        slider.reset();
        editor.removeFromDesktop();
    }

    // Finds the slider's value box, which JUCE adds as a Label child. It is looked up on each call
    // instead of being kept, because a slider can recreate its box; the result is null when there
    // is none.
    juce::Label* valueLabel() const
    {
        for (auto* child : slider->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    }

    bool isEditing() const { return valueLabel() != nullptr && valueLabel()->isBeingEdited(); }

    // Plays the end of a click. A plain single click gets its mouseDown first; for the second
    // click of a double click, or for a drag, only the mouseUp with that count or drag flag is
    // sent.
    void release (juce::ModifierKeys mods, int clicks = 1, bool dragged = false)
    {
        const juce::Point<float> at { 150.0f, 15.0f };
        if (clicks == 1 && ! dragged)
            slider->mouseDown (ferrox::test::makeMouseEvent (*slider, at, mods));
        slider->mouseUp (ferrox::test::makeMouseEvent (*slider, at, mods, clicks, dragged, { 140.0f, 15.0f }));
    }

    // Runs the message loop for the whole time, as the delayed editor call arrives through it.
    static void wait (int ms) { ferrox::test::runMessageLoopUntil ([] { return false; }, ms); }

    // Declared before the slider, which is built from it, and therefore destroyed after it.
    std::unique_ptr<ferrox::FloatParameter> param = ferrox::test::makeFloatParameter ("in_gain");
    std::unique_ptr<TextSlider> slider = std::make_unique<TextSlider> (*param, provider);
};

const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
} // namespace

TEST (TextSlider, UsesTheBottomBarLookAndLaysOutItsValueBoxThere)
{
    TextSliderFixture f;
    EXPECT_NE (dynamic_cast<BottomBarLNF*> (&f.slider->getLookAndFeel()), nullptr);
    EXPECT_EQ (f.slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (f.slider->getTextBoxPosition(), juce::Slider::TextBoxLeft);
    EXPECT_TRUE (f.slider->isTextBoxEditable());

    auto* label = f.valueLabel();
    ASSERT_NE (label, nullptr);
    // Compares against the layout asked of the look-and-feel directly, so the test holds no
    // positions of its own.
    EXPECT_EQ (label->getBounds(), f.slider->getLookAndFeel().getSliderLayout (*f.slider).textBoxBounds);
}

TEST (TextSlider, SingleClickOpensTheValueEditorAfterTheDelay)
{
    TextSliderFixture f;
    f.release (leftButton);

    // At half the delay the editor must still be closed, because a second click could yet turn
    // this into a double click.
    TextSliderFixture::wait (TextSlider::textEditDelayMs / 2);
    EXPECT_FALSE (f.isEditing());
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&f] { return f.isEditing(); }, 2000));
}

TEST (TextSlider, DoubleClickOpensNoEditor)
{
    TextSliderFixture f;
    f.release (leftButton, 1);
    // This release arrives while the call from the first one is still waiting, and it has to stop
    // that call from opening the editor.
    f.release (leftButton, 2);
    // The extra 250 ms gives a wrongly opened editor time to appear.
    TextSliderFixture::wait (TextSlider::textEditDelayMs + 250);
    EXPECT_FALSE (f.isEditing());

    // The delayed call consumed the mark: the next single click edits again.
    f.release (leftButton);
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&f] { return f.isEditing(); }, 2000));
}

TEST (TextSlider, ModifiedClicksRightClicksAndDragsOpenNoEditor)
{
    TextSliderFixture f;
    f.release (leftButton.withFlags (juce::ModifierKeys::shiftModifier));
    f.release (leftButton.withFlags (juce::ModifierKeys::ctrlModifier));
    f.release (leftButton.withFlags (juce::ModifierKeys::altModifier));
    f.release (leftButton, 1, true);
    f.release (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    // The right click opened a menu; it is closed here so that it cannot block the clicks of later
    // tests.
    ferrox::test::dismissOpenMenus();

    // One wait covers all five gestures, since none of them may have left a call behind.
    TextSliderFixture::wait (TextSlider::textEditDelayMs + 250);
    EXPECT_FALSE (f.isEditing());
}

TEST (TextSlider, RightClickAsksTheHostForTheParameterMenu)
{
    TextSliderFixture f;
    const auto before = f.slider->getValue();
    f.slider->mouseDown (ferrox::test::makeMouseEvent (*f.slider, { 150.0f, 15.0f },
                                                       juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    // ASSERT, because front() on an empty list is undefined. The single entry also shows that one
    // click asks the host once.
    ASSERT_EQ (f.host.askedFor.size(), 1u);
    EXPECT_EQ (f.host.askedFor.front(), f.param.get());
    EXPECT_TRUE (ferrox::test::dismissOpenMenus());
    // The press was on the slider itself, so this shows that a right click does not start a value
    // change.
    EXPECT_EQ (f.slider->getValue(), before);
}

TEST (TextSlider, PendingEditorCallOutlivesTheSliderHarmlessly)
{
    TextSliderFixture f;
    f.release (leftButton);
    // Deletes the slider while its delayed call is still waiting, then runs the loop past the
    // delay so that the call does fire. Getting to the end without a crash is the result.
    f.slider.reset();
    TextSliderFixture::wait (TextSlider::textEditDelayMs + 150);
    SUCCEED();
}
