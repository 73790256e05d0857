#pragma once

#include <thrum/core/FloatParameter.h>

#include <support/CapturingLogger.h>
#include <support/MessageLoop.h>
#include <support/NullProcessor.h>
#include <support/OverlayEditor.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace ferrox::test
{
/** A plug-in with nothing to do, to build editors and parameters on. */
using DummyProcessor = NullProcessor;

/** A 0..1 float parameter with plain number text. */
inline std::unique_ptr<ferrox::FloatParameter> makeFloatParameter (const juce::String& id, float defaultValue = 0.5f,
                                                                   juce::NormalisableRange<float> range = { 0.0f, 1.0f })
{
    return std::make_unique<ferrox::FloatParameter> (juce::ParameterID { id, 0 }, id, range, defaultValue,
                                                     ferrox::FloatParameter::ValueToText {},
                                                     ferrox::FloatParameter::TextToValue {});
}

/** Paints a component (and its children) into a fresh image of its size. */
inline juce::Image paintIntoImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

/** Writes an image as PNG next to the tests, for looking at a widget. */
inline void writeScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("screenshots").getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

/** A mouse event with the main mouse source, for calling a component's handlers directly. */
inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                        juce::ModifierKeys modifiers, int numberOfClicks = 1, bool wasDragged = false,
                                        juce::Point<float> mouseDownPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             wasDragged ? mouseDownPosition : position, now, numberOfClicks, wasDragged);
}

/**
    Whether a popup menu is open; closes it. Closed menus are deleted by the
    message loop, which runs briefly afterwards so later checks start clean.
*/
inline bool dismissOpenMenus()
{
    const auto wasOpen = juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return wasOpen;
}

} // namespace ferrox::test
