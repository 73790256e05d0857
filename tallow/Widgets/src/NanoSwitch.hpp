#pragma once

#include <tallow/Widgets/src/ControlAnimations.hpp>
#include <tallow/Widgets/src/ControlWidget.hpp>
#include <tallow/Widgets/src/SwitchBehaviour.hpp>

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::IdleCallback;

/** A toggle switch; the kinds below draw it. */
class NanoSwitch : public ControlWidget<SwitchBehaviour>
{
public:
    class Callback
    {
    public:
        virtual ~Callback() = default;
        virtual void onSwitchToggled (NanoSwitch* nanoSwitch) = 0;
    };

    NanoSwitch (Widget* parent, const Size<uint>& size);

    void setCallback (Callback* newCallback) noexcept { callback = newCallback; }

private:
    void switchToggled() override;

    Callback* callback = nullptr;
};

/** A vertical slide switch: the knob down for bipolar. */
class BipolarModeSwitch : public NanoSwitch
{
public:
    BipolarModeSwitch (Widget* parent, const Size<uint>& size);

protected:
    void draw() override;
};

/** A glowing push switch whose light fades in and out. */
class RemoveDCSwitch : public NanoSwitch,
                       public IdleCallback
{
public:
    RemoveDCSwitch (Widget* parent, const Size<uint>& size);
    ~RemoveDCSwitch() override;

protected:
    void draw() override;
    void onStateChanged() override;
    void idleCallback() override;

private:
    SwitchGlowAnimation glow;
};

END_NAMESPACE_DISTRHO
