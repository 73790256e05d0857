// Window tests: need a display (Xvfb under test.sh); OpenGL itself may be missing.
#include "GuiTestHelpers.h"

#include <gtest/gtest.h>
#include <thrum/core/gui/OpenGLHelper.h>

#include <cstdlib>

namespace
{
// A stand-alone desktop window for a helper to follow. JUCE creates a native OpenGL context only
// for a component that is showing and not empty, so size, desktop peer and visibility are all set
// before any helper sees it.
struct EditorWindow : juce::Component
{
    EditorWindow()
    {
        setBounds (0, 0, 200, 150);
        addToDesktop (0);
        setVisible (true);
    }
};
} // namespace

TEST (OpenGLHelper, CheckLogsTheDriverOnceOrGivesUp)
{
    // Declared before the helper is made, so that the lines logged during the check are caught.
    ferrox::test::CapturingLogger log;
    const auto start = juce::Time::getMillisecondCounter();
    auto helper = ferrox::OpenGLHelper::createChecked();
    // The millisecond counter is unsigned and wraps, and unsigned subtraction still gives the
    // right span across a wrap.
    const auto elapsed = juce::Time::getMillisecondCounter() - start;

    ASSERT_GE (log.lines.size(), 1);
    EXPECT_EQ (log.lines[0], "Attempting to check OpenGL stats...");
    // The check may block up to its own limit; the extra second leaves room for work outside that
    // wait. The cast keeps the comparison unsigned on both sides.
    EXPECT_LT (elapsed, (juce::uint32) ferrox::OpenGLHelper::defaultCheckTimeoutMs + 1000);
    // The context has to be let go again whether or not the check found a driver, since the same
    // context later serves the editor.
    EXPECT_FALSE (helper->openGLContext.isAttached());

    // Major version 0 means that no version was read. The checks above hold in both outcomes and
    // so run before the skip; those below need a real driver.
    if (helper->openGLMajorVersion == 0)
    {
        GTEST_SKIP() << "no OpenGL context on this display";
    }

    ASSERT_EQ (log.lines.size(), 2);
    const auto& block = log.lines[1];
    EXPECT_TRUE (block.startsWith ("=== OpenGL/GPU Information ===\nVendor: "));
    EXPECT_TRUE (block.contains ("\nRenderer: "));
    EXPECT_TRUE (block.contains ("\nOpenGL Version: "));
    // The closing newline is part of the match, so a major version of 4 is not satisfied by a line
    // that reads 41.
    EXPECT_TRUE (block.contains ("\nOpenGL Major: " + juce::String (helper->openGLMajorVersion) + "\n"));
    EXPECT_TRUE (block.contains ("\nOpenGL Minor: " + juce::String (helper->openGLMinorVersion) + "\n"));
    EXPECT_TRUE (block.contains ("\nOpenGL Shading Language Version: "));
    EXPECT_TRUE (block.endsWith ("\n"));
    // Seven lines are the heading plus six values: vendor, renderer, version, major, minor and
    // shading language. The final newline is trimmed first so that it cannot add an empty line to
    // the count.
    EXPECT_EQ (juce::StringArray::fromLines (block.trimEnd()).size(), 7);
}

TEST (OpenGLHelper, CheckWithNoTimeToWaitReturnsAtOnce)
{
    // The wait ends at its limit, whether or not the rendering thread got to
    // the probe; the versions are then either the probe's or 0, never torn.
    ferrox::test::CapturingLogger log;
    ferrox::OpenGLHelper helper;
    const auto start = juce::Time::getMillisecondCounter();
    helper.checkOpenGLStats (0);
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
    EXPECT_FALSE (helper.openGLContext.isAttached());
    // Ties the two results together: either the version is 0 and nothing was logged, or a version
    // was read and the log has text. Which one happens depends on thread timing, so the test
    // accepts both.
    EXPECT_EQ (helper.openGLMajorVersion == 0, log.lines.isEmpty());
}

TEST (OpenGLHelper, AttachWithoutEditorWaitsForTheNextOne)
{
    ferrox::OpenGLHelper helper;
    // With no component set, attach can only record the wish; setComponent below carries it out.
    helper.attach();
    EXPECT_FALSE (helper.isAttached());

    EditorWindow editor;
    helper.setComponent (&editor);
    EXPECT_TRUE (helper.isAttached());
    EXPECT_EQ (helper.openGLContext.getTargetComponent(), &editor);

    helper.detach();
    EXPECT_FALSE (helper.isAttached());
    EXPECT_EQ (helper.openGLContext.getTargetComponent(), nullptr);
}

TEST (OpenGLHelper, DetachForgetsAPendingAttach)
{
    ferrox::OpenGLHelper helper;
    helper.attach();
    // Detach cancels the recorded wish as well as a live context, so the later setComponent has
    // nothing to carry out.
    helper.detach();

    EditorWindow editor;
    helper.setComponent (&editor);
    EXPECT_FALSE (helper.isAttached());
}

TEST (OpenGLHelper, TogglingWhileOpenDetachesAndReattaches)
{
    ferrox::OpenGLHelper helper;
    EditorWindow editor;
    helper.setComponent (&editor);
    // Following a component is not enough to attach; that takes a call to attach, before or after
    // setComponent.
    EXPECT_FALSE (helper.isAttached());

    helper.attach();
    EXPECT_TRUE (helper.isAttached());
    helper.attach(); // already attached: nothing changes
    EXPECT_EQ (helper.openGLContext.getTargetComponent(), &editor);

    helper.detach();
    EXPECT_FALSE (helper.isAttached());
    // The helper still knows its component after a detach, so no second setComponent is needed.
    helper.attach();
    EXPECT_TRUE (helper.isAttached());
    EXPECT_EQ (helper.openGLContext.getTargetComponent(), &editor);
    helper.detach();
}

TEST (OpenGLHelper, ContextMovesToTheNextEditor)
{
    ferrox::OpenGLHelper helper;
    // Held by pointer so that it can be deleted in mid-test, while the helper is still attached to
    // the second window.
    auto first = std::make_unique<EditorWindow>();
    helper.setComponent (first.get());
    helper.attach();

    EditorWindow second;
    // There is no detach in between: setComponent itself moves a live context from one window to
    // the other.
    helper.setComponent (&second);
    EXPECT_TRUE (helper.isAttached());
    EXPECT_EQ (helper.openGLContext.getTargetComponent(), &second);

    // The old editor is no longer followed: deleting it changes nothing.
    first.reset();
    EXPECT_TRUE (helper.isAttached());
    // The second window is destroyed before the helper, being declared after it, so the context is
    // released here while its target still exists.
    helper.detach();
}

TEST (OpenGLHelper, ClosingTheEditorDetachesAndStopsListening)
{
    ferrox::OpenGLHelper helper;
    auto editor = std::make_unique<EditorWindow>();
    helper.setComponent (editor.get());
    helper.attach();
    ASSERT_TRUE (helper.isAttached());

    // Deletes the window while the context is attached to it. The helper gets no call from the
    // test and has to notice the deletion itself.
    editor.reset();
    EXPECT_FALSE (helper.isAttached());
    EXPECT_FALSE (helper.openGLContext.isAttached());
    EXPECT_EQ (helper.openGLContext.getTargetComponent(), nullptr);

    // No pending attach is left behind, and the next editor starts detached.
    EditorWindow next;
    helper.setComponent (&next);
    EXPECT_FALSE (helper.isAttached());
}

TEST (OpenGLHelper, WhereTheCheckCannotRunItSaysWhyAndNeverAttaches)
{
    // A host without a display: the check must not reach the driver (which
    // crashes there) nor open its test window.
    const juce::String display = std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "";
    struct Case
    {
        // Null means that the variable is removed, while an empty string means that it is set to
        // nothing. Both must give the same reason.
        const char* display;
        juce::String reason;
    };
    const Case cases[] = {
        { nullptr, "no X display" },
        { "", "no X display" },
        { ":98765", "no X display (\":98765\" cannot be opened)" },
    };

    for (const auto& c : cases)
    {
        if (c.display == nullptr)
            unsetenv ("DISPLAY");
        else
            setenv ("DISPLAY", c.display, 1);

        ferrox::test::CapturingLogger log;
        auto helper = ferrox::OpenGLHelper::createChecked();
        // Restored straight after the check and before the first ASSERT, which would leave the
        // function and pass the altered variable on to later tests. The editor window below needs
        // the real display too.
        if (display.isNotEmpty())
            setenv ("DISPLAY", display.toRawUTF8(), 1);
        else
            unsetenv ("DISPLAY");

        // The logger is new in each round, so exactly two lines are due: the attempt and the
        // reason.
        ASSERT_EQ (log.lines.size(), 2) << c.reason;
        EXPECT_EQ (log.lines[0], "Attempting to check OpenGL stats...");
        EXPECT_EQ (log.lines[1], "OpenGL is not available on this system: " + c.reason);
        EXPECT_EQ (helper->openGLMajorVersion, 0);
        EXPECT_EQ (helper->openGLMinorVersion, 0);
        EXPECT_FALSE (helper->canAttach());

        // Asked to use OpenGL all the same (a setting saved where it worked), it stays off.
        helper->attach();
        EditorWindow editor;
        // Attach followed by setComponent is the order that does attach in
        // AttachWithoutEditorWaitsForTheNextOne, so here only the failed check can be what keeps
        // it off.
        helper->setComponent (&editor);
        EXPECT_FALSE (helper->isAttached()) << c.reason;
        EXPECT_FALSE (helper->openGLContext.isAttached()) << c.reason;
    }
}
