#pragma once

#include <tallow/Widgets/src/ControlWidget.hpp>
#include <tallow/Widgets/src/ResizeHandleBehaviour.hpp>

START_NAMESPACE_DISTRHO

/** The hatched grip in the lower right corner, for hosts that do not resize the editor. */
class ResizeHandle : public ControlWidget<ResizeHandleBehaviour>
{
public:
    class Callback
    {
    public:
        virtual ~Callback() = default;
        virtual void onResizeHandleMoved (int width, int height) = 0;
    };

    ResizeHandle (Widget* parent, const Size<uint>& size);

    /** Must be set before the user can drag the handle. */
    void setCallback (Callback* newCallback) noexcept { callback = newCallback; }

protected:
    void draw() override;

private:
    void handleMoved (int width, int height) override;

    Callback* callback = nullptr;
};

END_NAMESPACE_DISTRHO
