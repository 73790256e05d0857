/*
 * Opens editor windows on a fresh plug-in in each test and checks what a window sets up, shows and
 * leaves behind. openEditor() returns an owning pointer, so resetting it closes the window;
 * opening another on the same plug-in then shows what the processor keeps in between, such as the
 * OpenGL helper, the size and the fact that a crash was already reported. Other tests examine a
 * single open window. Where an effect arrives by message, the test runs the message loop until a
 * condition holds, since nothing else would deliver it.
 */
#include <gtest/gtest.h>
#include <thrum/core/SharedObjects.h>
#include <thrum/core/gui/ThrumLNF.h>
#include <thrum/plugin/ThrumPlugin.h>
#include <thrum/gui/ThrumPluginEditor.h>

#include <support/CapturingLogger.h>
#include <support/CrashedLog.h>
#include <support/MessageLoop.h>

namespace
{
using ferrox::test::CapturingLogger;

// The caller owns the window and has to destroy it before the plug-in. The check is an EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
std::unique_ptr<ThrumPluginEditor> openEditor (Thrum& plugin)
{
    auto* editor = dynamic_cast<ThrumPluginEditor*> (plugin.createEditor());
    EXPECT_NE (editor, nullptr);
    return std::unique_ptr<ThrumPluginEditor> (editor);
}
} // namespace

TEST (EditorCreation, ChecksOpenGLOncePerProcessor)
{
    Thrum plugin;
    CapturingLogger log;

    EXPECT_EQ (plugin.getOpenGLHelper(), nullptr);
    // Opens the window and closes it at once; the helper it created stays with the plug-in.
    openEditor (plugin).reset();
    auto* helper = plugin.getOpenGLHelper();
    ASSERT_NE (helper, nullptr);
    EXPECT_EQ (log.count ("Attempting to check OpenGL stats..."), 1);
    const auto infoBlocks = log.count ("=== OpenGL/GPU Information ===");
    // The information block is expected only if a version above 0 was found, so the test holds on
    // machines with and without usable OpenGL.
    EXPECT_EQ (infoBlocks, helper->openGLMajorVersion > 0 ? 1 : 0);

    // Later editors reuse the helper and its findings.
    openEditor (plugin).reset();
    EXPECT_EQ (plugin.getOpenGLHelper(), helper);
    EXPECT_EQ (log.count ("Attempting to check OpenGL stats..."), 1);
    EXPECT_EQ (log.count ("=== OpenGL/GPU Information ==="), infoBlocks);
}

TEST (EditorCreation, ReopenedEditorKeepsItsSize)
{
    Thrum plugin;
    auto editor = openEditor (plugin);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, Thrum::defaultEditorWidth, Thrum::defaultEditorHeight));

    editor->setSize (1200, 700);
    editor.reset();
    // The size has to come from the processor, as the window that was resized no longer exists.
    // The temporary editor lives until the end of this statement.
    EXPECT_EQ (openEditor (plugin)->getBounds(), juce::Rectangle<int> (0, 0, 1200, 700));
}

TEST (EditorCreation, PendingOpenGLAttachReachesTheNextEditor)
{
    // With "use_opengl" on, every editor's settings button attaches the
    // context itself; this is about the helper's own hand-over.
    Thrum plugin;
    const auto settings = ferrox::getSharedPluginSettings();
    settings->addProperties ({ { "use_opengl", false } });
    // Set explicitly as well, so that the value is false whatever the shared settings held before.
    settings->setProperty ("use_opengl", false);
    // The helper does not exist before the first editor, so one is opened and closed to get it.
    openEditor (plugin).reset();
    auto* helper = plugin.getOpenGLHelper();
    ASSERT_NE (helper, nullptr);

    // Asked for while no editor is open: the next editor gets the context.
    helper->attach();
    // There is no component to attach to yet, so the request is merely remembered.
    EXPECT_FALSE (helper->isAttached());

    auto editor = openEditor (plugin);
    EXPECT_TRUE (helper->isAttached());
    EXPECT_EQ (helper->openGLContext.getTargetComponent(), editor.get());

    // Closing the editor detaches it; the one after opens without.
    editor.reset();
    // The remembered request was used up by that one window. Otherwise the window opened next
    // would be attached too.
    EXPECT_FALSE (helper->isAttached());
    editor = openEditor (plugin);
    EXPECT_FALSE (helper->isAttached());
}

TEST (EditorCreation, OffersACrashedLogOnceToTheFirstEditor)
{
    // Written before the plug-in is constructed, so that the log is there whenever the plug-in
    // looks for it.
    const auto crashed = ferrox::test::writeCrashedLog (Thrum::logFolder);
    ASSERT_TRUE (crashed.existsAsFile());

    Thrum plugin;
    auto first = openEditor (plugin);
    auto& overlay = first->getErrorMessageView();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.titleLabel.getText(), "Crash detected!");
    EXPECT_EQ (overlay.messageLabel.getText(), "A previous instance of this plugin has crashed! Would you like to view the logs?");
    EXPECT_TRUE (overlay.customButton1.isVisible());
    EXPECT_EQ (overlay.customButton1.getButtonText(), "Show Log File");
    EXPECT_EQ (overlay.customButton2.getButtonText(), "Cancel");
    EXPECT_FALSE (overlay.okButton.isVisible());
    // Showing the offer takes the log from the processor, which is why a later editor has none to
    // offer.
    EXPECT_FALSE (plugin.getPendingCrashLog().has_value());

    // triggerClick() posts the click instead of running it, so the overlay closes only once
    // messages are delivered.
    overlay.customButton2.triggerClick();
    ferrox::test::runMessageLoopUntil ([&overlay] { return ! overlay.isVisible(); });
    EXPECT_FALSE (overlay.isVisible());

    // The next editor of the same processor offers nothing.
    first.reset();
    EXPECT_FALSE (openEditor (plugin)->getErrorMessageView().isVisible());
    // Left in place, the file would be offered again in the next plug-in created.
    crashed.deleteFile();
}

TEST (ThrumPluginEditor, CarriesTheOverlayAndTheSharedLook)
{
    Thrum plugin;
    auto editor = openEditor (plugin);
    EXPECT_NE (dynamic_cast<ThrumLNF*> (&editor->getLookAndFeel()), nullptr);

    juce::Component control;
    editor->addAndMakeVisible (control);
    // The control knows nothing of the overlay; it is found through the window the control was
    // added to.
    EXPECT_EQ (ErrorMessageView::findOverlayFor (&control), &editor->getErrorMessageView());
    EXPECT_FALSE (editor->getErrorMessageView().isVisible());
    EXPECT_EQ (editor->getErrorMessageView().getBounds(), editor->getLocalBounds());

    editor->setSize (800, 500);
    // The overlay has to follow the window's size to go on covering all of it.
    EXPECT_EQ (editor->getErrorMessageView().getBounds(), juce::Rectangle<int> (0, 0, 800, 500));
    editor->removeChildComponent (&control);
}

TEST (ThrumPluginEditor, HostSizeLimitsAndBackground)
{
    Thrum plugin;
    auto editor = openEditor (plugin);
    EXPECT_TRUE (editor->isResizable());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 500);
    EXPECT_EQ (constrainer->getMinimumHeight(), 300);
    EXPECT_EQ (constrainer->getMaximumWidth(), 5000);
    EXPECT_EQ (constrainer->getMaximumHeight(), 3000);
    // 0 is JUCE's value for no fixed ratio: width and height can be changed independently.
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 0.0);

    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    // paint() is called on its own, without the child components, so the pixel shows the bare
    // background.
    editor->paint (g);
    EXPECT_EQ (image.getPixelAt (10, 10), juce::Colour (0xff2a2a2a));
}

TEST (ThrumPluginEditor, TellsTheHostWhichParameterAControlEdits)
{
    Thrum plugin;
    auto editor = openEditor (plugin);
    auto& provider = editor->getHostContextProvider();

    juce::Component unregistered, inputGain, knob;
    // -1 tells the host that the component edits no parameter.
    EXPECT_EQ (editor->getControlParameterIndex (unregistered), -1);

    auto* globalParam = plugin.paramTree.getParameter ("in_gain");
    ASSERT_NE (globalParam, nullptr);
    provider.registerParameterComponent (inputGain, *globalParam);
    EXPECT_EQ (editor->getControlParameterIndex (inputGain), globalParam->getParameterIndex());

    // A processor's parameter goes to the host through its forwarding parameter.
    auto processorParam = std::make_unique<ferrox::FloatParameter> (juce::ParameterID { "drive", 0 }, "Drive",
                                                                    juce::NormalisableRange<float> { 0.0f, 1.0f }, 0.5f,
                                                                    ferrox::FloatParameter::ValueToText {},
                                                                    ferrox::FloatParameter::TextToValue {});
    // The cast gives null if the parameter at this index is of another kind, and the check below
    // then ends the test.
    auto* forwarding = dynamic_cast<ferrox::ForwardingParameter*> (plugin.getParameters()[9 + 7]);
    ASSERT_NE (forwarding, nullptr);
    forwarding->setForwardedParameter (processorParam.get(), "Drive");
    provider.registerParameterComponent (knob, *processorParam);
    // processorParam was never added to the plug-in and so has no place in the host's list; the
    // index has to be the forwarding parameter's.
    EXPECT_EQ (editor->getControlParameterIndex (knob), forwarding->getParameterIndex());
    // processorParam is destroyed before the plug-in, so the forwarding parameter must let go of
    // it here.
    forwarding->setForwardedParameter (nullptr, {});
}

TEST (EditorCreation, AFreshInstanceShowsItsPresetUnmodifiedUntilSomethingChanges)
{
    Thrum plugin;
    auto editor = openEditor (plugin);
    auto& box = editor->getToolBar().getPresetsComp().getPresetBox();
    auto& presets = *plugin.getPresetManager();

    // Opening the editor changes nothing: the box names the preset without a mark.
    ferrox::test::runMessageLoopUntil ([] { return false; }, 100);
    // The loop above waits for a condition that never holds, so it runs its full time and late
    // messages get their chance to set the mark.
    EXPECT_FALSE (presets.getIsDirty());
    EXPECT_EQ (box.getText(), "Default");

    // A graph edit on the board marks it.
    auto& chain = plugin.getProcChain();
    chain.getProcStore().addProcessorCallback (chain.getProcStore().createProcByName ("Clean Gain"));
    // The box is updated by message, so its text is waited for, up to the limit given. On failure
    // the text it shows is printed.
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return box.getText() == "Default*"; }, 2000)) << box.getText();
    EXPECT_TRUE (presets.getIsDirty());

    // So does a change of one of its processors' parameters, once the preset is clean again.
    presets.setIsDirty (false);
    // Waits for the mark to go before the next change; otherwise the old "Default*" would satisfy
    // the check after it at once.
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return box.getText() == "Default"; }, 2000)) << box.getText();
    auto* processor = chain.getProcessors().front().get();
    processor->getVTS().getParameter ("gain")->setValueNotifyingHost (0.8f);
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return box.getText() == "Default*"; }, 2000)) << box.getText();

    // Loading a preset clears the mark.
    plugin.setCurrentProgram (1);
    const auto name = plugin.getProgramName (1);
    // Neither the old name nor a marked one will do: the box has to show exactly the new program's
    // name.
    EXPECT_TRUE (ferrox::test::runMessageLoopUntil ([&] { return box.getText() == name; }, 2000)) << box.getText();
    EXPECT_FALSE (presets.getIsDirty());
}
