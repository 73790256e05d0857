#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ferrox
{
/**
    The services of the desktop that the editor's menus use: the clipboard,
    the native file and folder dialogs, message boxes and questions, and
    handing a folder or a web page to the system. Each is a small interface,
    so that tests can answer in place of a user; the plug-in uses the native
    ones (getDesktopServices), tests install their own for a scope
    (ScopedDesktopServices). Message thread only.
*/
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual void copyText (const juce::String& text) = 0;
    virtual juce::String getText() = 0;
};

class FileDialogs
{
public:
    struct Request
    {
        juce::String title;
        juce::File initialLocation;
        juce::String filePatterns;          ///< e.g. "*.ferxpreset"; empty for any
        bool chooseDirectory = false;       ///< one existing folder instead of one existing file
        juce::Component* parent = nullptr;  ///< the dialog's parent, may be null
    };

    /** The chosen files or folders; empty when the dialog was cancelled. */
    using Completion = std::function<void (const juce::Array<juce::File>& results)>;

    virtual ~FileDialogs() = default;

    /**
        Opens the dialog without blocking; the completion runs on the message
        thread when it closes. The returned chooser keeps the dialog alive
        (may be null for dialogs that need no object).
    */
    virtual std::shared_ptr<juce::FileChooser> launch (const Request& request, Completion completion) = 0;
};

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;

    /** A system message box with one button, shown without blocking. */
    virtual void showMessageAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                   const juce::String& buttonText, juce::Component* associated) = 0;

    /** A system message box with one button; returns when it has been closed. */
    virtual void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                              const juce::String& buttonText, juce::Component* associated) = 0;

    /** A system question with two buttons; true for the first, false for the second or a closed box. */
    virtual bool askOkCancel (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                              const juce::String& okText, const juce::String& cancelText, juce::Component* associated) = 0;

    /** A message in the overlay of the editor above the component (ErrorMessageView::showErrorMessage). */
    virtual void showEditorMessage (const juce::String& title, const juce::String& message,
                                    const juce::String& buttonText, juce::Component* component) = 0;

    /** A yes/no question in the editor's overlay (ErrorMessageView::showYesNoBox); false when no editor is found. */
    virtual bool askEditorYesNo (const juce::String& title, const juce::String& message, juce::Component* component) = 0;
};

class SystemLauncher
{
public:
    virtual ~SystemLauncher() = default;

    /** Opens the folder in the system's file browser; false when it could not. */
    virtual bool openFolder (const juce::File& folder) = 0;

    /** Opens the page in the default browser; false when it could not. */
    virtual bool openURL (const juce::URL& url) = 0;
};

struct DesktopServices
{
    Clipboard* clipboard = nullptr;
    FileDialogs* fileDialogs = nullptr;
    MessageBoxes* messageBoxes = nullptr;
    SystemLauncher* launcher = nullptr;
};

/** The services in use: the native ones unless a ScopedDesktopServices replaced some of them. */
const DesktopServices& getDesktopServices();

/** Replaces the given (non-null) services for its lifetime; scopes nest. */
class ScopedDesktopServices
{
public:
    explicit ScopedDesktopServices (DesktopServices replacements);
    ~ScopedDesktopServices();

private:
    DesktopServices previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedDesktopServices)
};
} // namespace ferrox
