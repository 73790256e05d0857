#pragma once

#include <juce_opengl/juce_opengl.h>

#include <memory>

namespace ferrox
{
/**
    Owns the OpenGL context that can accelerate the editor's drawing and
    attaches it to, or detaches it from, the current editor on request. The
    processor makes one with createChecked the first time an editor is
    created; it outlives editors, and a closing editor detaches the context.

    Message thread only, except the version fields, which the check writes
    on the rendering thread before the message thread reads them.
*/
class OpenGLHelper : private juce::ComponentListener
{
public:
    OpenGLHelper() = default;
    ~OpenGLHelper() override;

    /**
        Makes a helper and learns which OpenGL version the system offers, once:
        logs "Attempting to check OpenGL stats...", attaches the context to a
        1 by 1 pixel test window, lets the rendering thread read and log the
        driver's versions and texts, and keeps the message loop running in
        100 ms steps until it has. Where no context can be created, or the
        rendering thread never starts, the wait ends (at the latest after
        timeoutMs) with both versions 0.

        Where the check cannot run at all (no X display, no GLX, no window
        manager for the test window), it logs why and ends at once with both
        versions 0, without a context or a window, and the helper never
        attaches its context: creating one there would take the host down.
    */
    static std::unique_ptr<OpenGLHelper> createChecked (int timeoutMs = defaultCheckTimeoutMs);

    /** The check itself (after the log line): probes the context on a test window and records the versions. */
    void checkOpenGLStats (int timeoutMs = defaultCheckTimeoutMs);

    /** Makes `newComponent` the editor; the context moves to it when it was attached or an attach is pending. */
    void setComponent (juce::Component* newComponent);

    /** Attaches to the editor, or remembers the request until an editor is set; nothing where the check found OpenGL unusable. */
    void attach();

    /** Detaches and forgets a pending attach. */
    void detach();

    bool isAttached() const noexcept { return attached; }

    /** False once the check found that no context can be made here. */
    bool canAttach() const noexcept { return usable; }

    juce::OpenGLContext openGLContext;

    /** Found by the check; 0 until it ran, and when it could not. */
    int openGLMajorVersion = 0;
    int openGLMinorVersion = 0;

    static constexpr int defaultCheckTimeoutMs = 5000;
    static constexpr int checkLoopStepMs = 100;

private:
    void componentBeingDeleted (juce::Component& deleted) override;
    void detachFromComponent();

    juce::Component::SafePointer<juce::Component> component;
    bool attached = false;
    bool attachWhenComponentSet = false;
    bool usable = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenGLHelper)
};

/**
    The check's 1 by 1 pixel temporary desktop window with the context
    attached; destroying it detaches the context.
*/
std::unique_ptr<juce::Component> createOpenGLTestComp (juce::OpenGLContext& context);
} // namespace ferrox
