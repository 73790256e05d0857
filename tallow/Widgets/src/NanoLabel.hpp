#pragma once

#include <tallow/Widgets/src/MartenWidget.hpp>

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Color;

/** A line of text. The text is not copied: it must outlive the label. */
class NanoLabel : public MartenWidget
{
public:
    NanoLabel (Widget* parent, const Size<uint>& size);

    void setText (const char* newText) noexcept { text = newText; }
    void setMargin (const Margin& newMargin) noexcept { margin = newMargin; }
    void setAlign (int newAlign) noexcept { align = newAlign; }
    void setColor (const Color& newColor) noexcept { color = newColor; }
    void setFontSize (float newSize) noexcept { fontSizePixels = newSize; }

protected:
    void onNanoDisplay() override;

private:
    const char* text = "";
    Margin margin;
    int align = ALIGN_LEFT | ALIGN_TOP;
    Color color { 255, 255, 255 };
    float fontSizePixels;
    FontId fontId;
};

/** A framed caption under a knob. The text is not copied: it must outlive the box. */
class LabelBox : public MartenWidget
{
public:
    LabelBox (Widget* parent, const Size<uint>& size);

    void setText (const char* newText) noexcept { text = newText; }
    const char* getText() const noexcept { return text; }

protected:
    void onNanoDisplay() override;

private:
    const char* text = "";
    FontId fontId;
};

END_NAMESPACE_DISTRHO
