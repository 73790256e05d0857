/*
 * Lays out the title bar, its information strip and the info component at chosen sizes, and
 * compares bounds, colours and texts with fixed expectations. Painting is checked by calling paint
 * on an off-screen image and reading pixels back. The strip needs a paint before its link position
 * is read, since painting is what places the link.
 */
#include <gtest/gtest.h>
#include <thrum/plugin/ThrumPlugin.h>
#include <thrum/gui/InfoComponent.h>
#include <thrum/gui/TitleBar.h>

#include <support/MessageLoop.h>

TEST (TitleBar, PlacesTitleAndInformationStrip)
{
    Thrum plugin;
    TitleBar bar (plugin);

    struct Case
    {
        int width, height;
        juce::Rectangle<int> title;
        float fontHeight;
        juce::Rectangle<int> strip;
    };
    // The title font is 0.85 of the bar height: 40 gives 34 and 35 gives 29.75. In the first two
    // rows the title takes a quarter of the width and the strip ends 10 before the right edge, as
    // 590 + 400 = 990. The last bar is no wider than the left margin of 10, so both widths must be
    // 0 and not negative.
    const Case cases[] = {
        { 1000, 40, { 10, 0, 250, 40 }, 34.0f, { 590, 0, 400, 40 } },
        { 600, 35, { 10, 0, 150, 35 }, 29.75f, { 290, 0, 300, 35 } },
        { 10, 35, { 10, 0, 0, 35 }, 29.75f, { 10, 0, 0, 35 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        bar.setSize (c.width, c.height);
        EXPECT_EQ (bar.getTitle().getBounds(), c.title);
        EXPECT_EQ (bar.getTitle().title, "Thrum");
        EXPECT_EQ (bar.getTitle().subtitle, "");
        EXPECT_FLOAT_EQ (bar.getTitle().fontHeight, c.fontHeight);
        EXPECT_EQ (bar.getInfoStrip().getBounds(), c.strip);
    }

    EXPECT_EQ (bar.getTitle().findColour (ferrox::TitleComp::titleColourId), juce::Colour (0xFFD0592C));
    EXPECT_EQ (bar.getInfoStrip().findColour (TitleBar::InfoStrip::text1ColourID), juce::Colour (0xFFC8D02C));
    EXPECT_EQ (bar.getInfoStrip().findColour (TitleBar::InfoStrip::text2ColourID), juce::Colour (0xFFFFFFFF));

    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    // The bar still has the 10 x 35 size of the last case, so the sampled pixel (5, 5) lies inside
    // it.
    bar.paint (g);
    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), TitleBar::backgroundColour);
}

TEST (TitleBar, InformationStripTextAndLink)
{
    Thrum plugin;
    TitleBar::InfoStrip strip (plugin);
    const auto pieces = strip.getTextPieces();
    ASSERT_EQ (pieces.size(), 4);
    EXPECT_TRUE (pieces[0].endsWith (", "));
    EXPECT_TRUE (pieces[0].contains ("-"));
    EXPECT_EQ (pieces[1], plugin.getWrapperTypeName() + ", ");
    EXPECT_EQ (pieces[2], "v1.3.0 ");
    EXPECT_EQ (pieces[3], "~ DSP by ");
    EXPECT_EQ (strip.getLinkButton().getButtonText(), "ferrox");

    // Painting puts the link right after the text; a strip narrower than
    // its line shrinks the font, and the link stays 100 wide.
    for (const auto width : { 400, 150 })
    {
        SCOPED_TRACE (width);
        strip.setSize (width, 40);
        juce::Image image (juce::Image::ARGB, width, 40, true);
        juce::Graphics g (image);
        strip.paint (g);

        const auto font = strip.getFont();
        const auto textWidth = [&font, &pieces]
        {
            int x = 0;
            // Each piece is rounded up on its own before adding, so the sum can be a few pixels
            // more than the width of the joined text.
            for (const auto& piece : pieces)
                x += (int) std::ceil (font.getStringWidthFloat (piece));
            return x;
        }();
        EXPECT_LE (font.getHeight(), 20.0f);
        EXPECT_LE (font.getStringWidthFloat (pieces.joinIntoString ({}) + "ferrox"), (float) (width - 10) + 0.5f);
        // The text width is capped at the strip width before 2 is taken off, so in the strip of
        // 150 the link starts at 148 at the latest.
        EXPECT_EQ (strip.getLinkPosition(), juce::jmin (textWidth, width) - 2);
        EXPECT_EQ (strip.getLinkButton().getBounds(), juce::Rectangle<int> (strip.getLinkPosition(), 0, 100, 40));
    }
}

TEST (InfoComponent, TextBoxesAndButtons)
{
    struct Case
    {
        int width, height;
        bool link;
        juce::Rectangle<int> name, description, authors;
    };
    // The link takes 30 from the description: 150 without it, 120 with it. The last two rows are
    // too small for all boxes, and there sizes stop at 0 while positions may fall outside the
    // view.
    const Case cases[] = {
        { 400, 250, true, { 5, 5, 390, 40 }, { 5, 50, 390, 120 }, { 5, 205, 390, 40 } },
        { 400, 250, false, { 5, 5, 390, 40 }, { 5, 50, 390, 150 }, { 5, 205, 390, 40 } },
        { 400, 40, true, { 5, 5, 390, 30 }, { 5, 40, 390, 0 }, { 5, 45, 390, 0 } },
        { 4, 0, false, { 5, 5, 0, 0 }, { 5, 0, 0, 0 }, { 5, 5, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        const auto boxes = InfoComponent::computeTextBoxes (c.width, c.height, c.link);
        EXPECT_EQ (boxes.name, c.name);
        EXPECT_EQ (boxes.description, c.description);
        EXPECT_EQ (boxes.authors, c.authors);
    }

    InfoComponent view;
    view.setBounds (0, 0, 400, 250);
    EXPECT_EQ (view.closeButton.getBounds(), juce::Rectangle<int> (373, 0, 27, 27));
    EXPECT_EQ (view.linkButton.getBounds(), juce::Rectangle<int> (0, 170, 400, 30));
    EXPECT_EQ (view.linkButton.getButtonText(), "Click for more information...");
    EXPECT_EQ (view.closeButton.getButtonText(), "x");
    EXPECT_EQ (view.linkButton.findColour (juce::HyperlinkButton::textColourId), juce::Colour (0xFFFF7A48));

    view.setVisible (true);
    view.closeButton.triggerClick();
    // triggerClick posts a message and returns, so the view is hidden only once the message loop
    // has run.
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&view] { return ! view.isVisible(); }));

    juce::Image image (juce::Image::ARGB, 400, 250, true);
    juce::Graphics g (image);
    // Calling paint directly draws the view without its child buttons, so they cannot cover the
    // sampled pixels.
    view.paint (g);
    EXPECT_EQ (image.getPixelAt (200, 120).getARGB(), InfoComponent::fillColour);
    EXPECT_EQ (image.getPixelAt (1, 125).getARGB(), InfoComponent::outlineColour);
}
