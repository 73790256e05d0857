#pragma once

#include <tallow/Widgets/src/ControlAnimations.hpp>
#include <tallow/Widgets/src/ControlWidget.hpp>
#include <tallow/Widgets/src/KnobBehaviour.hpp>

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::IdleCallback;

/** A value knob, dragged vertically or turned with the mouse wheel; the kinds below draw it. */
class NanoKnob : public ControlWidget<KnobBehaviour>
{
public:
    class Callback
    {
    public:
        virtual ~Callback() = default;
        virtual void onKnobChanged (NanoKnob* knob, float value) = 0;
    };

    NanoKnob (Widget* parent, const Size<uint>& size);

    void setCallback (Callback* newCallback) noexcept { callback = newCallback; }

protected:
    bool onScroll (const ScrollEvent& event) override { return scrollEvent (event); }

private:
    void valueChanged (float newValue) override;

    Callback* callback = nullptr;
};

/**
    The round knob of the gains and warp amounts: a 270-degree track with the
    value arc in the knob's colour, a shaded face that shrinks while pressed
    and lightens while hovered, and a pointer.
*/
class VolumeKnob : public NanoKnob,
                   public IdleCallback
{
public:
    VolumeKnob (Widget* parent, const Size<uint>& size);
    ~VolumeKnob() override;

protected:
    void draw() override;
    void onMouseHover() override { face.hover(); }
    void onMouseLeave() override { face.leave(); }
    void onMouseDown() override { face.press(); }
    void onMouseUp() override { face.release(); }
    void idleCallback() override;

private:
    KnobFaceAnimation face;
};

END_NAMESPACE_DISTRHO
