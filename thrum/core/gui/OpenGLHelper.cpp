/*
 * Finds out whether OpenGL can be used and which version runs, then attaches one context to a
 * component on request. The check attaches the context to a tiny temporary window, where a probe
 * reads the versions on the rendering thread while the message thread waits. Afterwards attach,
 * detach and setComponent keep the context, the `attached` flag and the component listener in
 * step. A failed precheck clears `usable`, which turns attach into a no-op.
 */
#include "OpenGLHelper.h"

#include "OpenGLAvailability.h"

#include <atomic>

namespace ferrox
{
namespace
{
juce::String getDriverText (GLenum name)
{
    // The GL entry points are pointers loaded at run time, so one may still be null; glGetString
    // itself can also return null on an error.
    if (juce::gl::glGetString == nullptr)
        return {};

    const auto* text = juce::gl::glGetString (name);
    return text != nullptr ? juce::String::fromUTF8 (reinterpret_cast<const char*> (text)) : juce::String();
}

/**
    Reads the driver's versions on the rendering thread as soon as the
    context has been created there. It runs as the context's renderer rather
    than as a queued job: a job that can never run (the context failed to
    initialise) would make detaching the context wait for it for ever.
*/
class OpenGLStatsProbe : private juce::OpenGLRenderer
{
public:
    explicit OpenGLStatsProbe (juce::OpenGLContext& contextToProbe)
        : context (contextToProbe)
    {
        // A renderer must be set while the context is detached, so the probe has to be built
        // before the test component attaches it.
        context.setRenderer (this);
    }

    /** The context must be detached by now. */
    ~OpenGLStatsProbe() override { context.setRenderer (nullptr); }

    bool isWaiting() const noexcept { return waiting.load(); }

    // Plain integers suffice: the rendering thread writes them before it clears `waiting`, and the
    // message thread reads them after seeing it cleared.
    int majorVersion = 0;
    int minorVersion = 0;

private:
    void newOpenGLContextCreated() override
    {
        // A context can be created again after the first time; the first result is kept.
        if (! waiting.load())
            return;

        // Both stay 0 if the query is not loaded or the driver does not know it, as with contexts
        // older than OpenGL 3.0.
        GLint major = 0, minor = 0;
        if (juce::gl::glGetIntegerv != nullptr)
        {
            juce::gl::glGetIntegerv (juce::gl::GL_MAJOR_VERSION, &major);
            juce::gl::glGetIntegerv (juce::gl::GL_MINOR_VERSION, &minor);
        }
        majorVersion = (int) major;
        minorVersion = (int) minor;

        juce::String message;
        message << "=== OpenGL/GPU Information ===\n"
                << "Vendor: " << getDriverText (juce::gl::GL_VENDOR) << "\n"
                << "Renderer: " << getDriverText (juce::gl::GL_RENDERER) << "\n"
                << "OpenGL Version: " << getDriverText (juce::gl::GL_VERSION) << "\n"
                << "OpenGL Major: " << majorVersion << "\n"
                << "OpenGL Minor: " << minorVersion << "\n"
                << "OpenGL Shading Language Version: " << getDriverText (juce::gl::GL_SHADING_LANGUAGE_VERSION) << "\n";
        juce::Logger::writeToLog (message);

        // Must come last, since it tells the waiting thread that the versions are complete.
        waiting.store (false);
    }

    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    juce::OpenGLContext& context;
    std::atomic<bool> waiting { true };
};

struct TestComponent : juce::Component
{
    explicit TestComponent (juce::OpenGLContext& contextToAttach)
        : context (contextToAttach)
    {
        setBounds (0, 0, 1, 1);
        setVisible (true);
        // The context needs a native window to attach to, so the component goes on the desktop
        // even though it is one pixel in size.
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        context.attachTo (*this);
    }

    // Detaches while the component is still whole, which also ends rendering before its window
    // goes.
    ~TestComponent() override { context.detach(); }

    juce::OpenGLContext& context;
};
} // namespace

std::unique_ptr<juce::Component> createOpenGLTestComp (juce::OpenGLContext& context)
{
    // The component keeps a reference to the context, so the context must outlive it.
    return std::make_unique<TestComponent> (context);
}

std::unique_ptr<OpenGLHelper> OpenGLHelper::createChecked (int timeoutMs)
{
    auto helper = std::make_unique<OpenGLHelper>();
    juce::Logger::writeToLog ("Attempting to check OpenGL stats...");
    helper->checkOpenGLStats (timeoutMs);
    return helper;
}

void OpenGLHelper::checkOpenGLStats (int timeoutMs)
{
    if (const auto reason = findWhyOpenGLCannotBeChecked(); ! reason.empty())
    {
        juce::Logger::writeToLog ("OpenGL is not available on this system: " + juce::String (reason));
        usable = false;
        return;
    }

    // Declared before testComp, so the component is destroyed first on any exit and the probe's
    // destructor finds the context detached.
    OpenGLStatsProbe probe (openGLContext);
    auto testComp = createOpenGLTestComp (openGLContext);

    // Without a native context the rendering thread never starts.
    const auto canRun = openGLContext.isAttached();
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    // Messages are dispatched instead of sleeping, because setting up the window and context may
    // need the message thread. A timeout of zero or less skips the wait.
    while (canRun && probe.isWaiting() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (checkLoopStepMs);

    // Detaching stops the rendering thread, so a late probe cannot write afterwards.
    testComp.reset();

    // After a timeout the version fields keep their earlier values, and `usable` is not changed.
    if (! probe.isWaiting())
    {
        openGLMajorVersion = probe.majorVersion;
        openGLMinorVersion = probe.minorVersion;
    }
}

OpenGLHelper::~OpenGLHelper()
{
    if (component != nullptr && attached)
        detachFromComponent();
}

void OpenGLHelper::detachFromComponent()
{
    attached = false;
    openGLContext.detach();
    if (component != nullptr)
        component->removeComponentListener (this);
}

void OpenGLHelper::setComponent (juce::Component* newComponent)
{
    // Saved first, because detachFromComponent clears `attached` and the new component should take
    // over the attachment. Passing null while attached detaches and leaves no request pending, so
    // a later component needs a new call to attach.
    const auto wasAttached = attached;

    if (component != nullptr && attached)
    {
        attachWhenComponentSet = false;
        detachFromComponent();
    }

    component = newComponent;

    if (component != nullptr && (wasAttached || attachWhenComponentSet))
    {
        attachWhenComponentSet = false;
        attach();
    }
}

void OpenGLHelper::attach()
{
    if (! usable)
        return;

    if (component == nullptr)
    {
        // Remembers the request, so that setComponent can carry it out once there is a component.
        attachWhenComponentSet = true;
        return;
    }

    attachWhenComponentSet = false;
    if (! attached)
    {
        attached = true;
        openGLContext.attachTo (*component);
        // Removing before adding keeps this registered once.
        component->removeComponentListener (this);
        component->addComponentListener (this);
    }
}

void OpenGLHelper::detach()
{
    attachWhenComponentSet = false;
    if (attached)
        detachFromComponent();
}

void OpenGLHelper::componentBeingDeleted (juce::Component& deleted)
{
    if (attached)
    {
        attachWhenComponentSet = false;
        // With `attached` cleared, neither the destructor nor setComponent goes on to call
        // detachFromComponent, which would use the deleted component.
        attached = false;
        openGLContext.detach();
    }
    deleted.removeComponentListener (this);
}
} // namespace ferrox
