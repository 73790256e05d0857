#pragma once

#include <tallow/Widgets/src/LabelSelection.hpp>
#include <tallow/Widgets/src/MartenWidget.hpp>
#include <tallow/Widgets/src/NanoLabel.hpp>

START_NAMESPACE_DISTRHO

/** A list of labels with one selected; the kinds below show it. */
class LabelContainer : public MartenWidget,
                       public LabelSelection
{
public:
    LabelContainer (Widget* parent, const Size<uint>& size);

protected:
    void selectionChanged() override { repaint(); }
};

/**
    Shows the selected label in a LabelBox standing where the list stands;
    the box is a separate child of the list's parent, brought along at every
    repaint.
*/
class LabelBoxList : public LabelContainer
{
public:
    LabelBoxList (Widget* parent, const Size<uint>& size);

protected:
    void onNanoDisplay() override;

private:
    LabelBox labelBox;
};

/** Shows every label, one per row, the selected one lit. */
class GlowingLabelsBox : public LabelContainer
{
public:
    GlowingLabelsBox (Widget* parent, const Size<uint>& size);

protected:
    void onNanoDisplay() override;
};

END_NAMESPACE_DISTRHO
