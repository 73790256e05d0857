/*
 * Keeps one table of four service pointers for the whole process, filled on first use with
 * implementations that forward to JUCE and to the editor's overlay. Callers read the table through
 * getDesktopServices, and ScopedDesktopServices swaps entries in place and puts them back when it
 * ends. A caller that keeps the returned reference therefore sees replacements too, while a copied
 * pointer does not follow them.
 */
#include "DesktopServices.h"

#include "ErrorMessageView.h"

namespace ferrox
{
namespace
{
class NativeClipboard final : public Clipboard
{
public:
    void copyText (const juce::String& text) override { juce::SystemClipboard::copyTextToClipboard (text); }
    juce::String getText() override { return juce::SystemClipboard::getTextFromClipboard(); }
};

class NativeFileDialogs final : public FileDialogs
{
public:
    std::shared_ptr<juce::FileChooser> launch (const Request& request, Completion completion) override
    {
        // The two flags ask for the system's own dialog and for file packages not to be treated as
        // folders.
        auto chooser = std::make_shared<juce::FileChooser> (request.title, request.initialLocation, request.filePatterns,
                                                            true, false, request.parent);
        // Without a multiple-selection flag, the dialog yields at most one result.
        const auto flags = juce::FileBrowserComponent::openMode
                           | (request.chooseDirectory ? juce::FileBrowserComponent::canSelectDirectories
                                                      : juce::FileBrowserComponent::canSelectFiles);

        // The chooser only lives as long as its owner holds it; the callback
        // never owns it, so a closed editor ends its dialog.
        chooser->launchAsync (flags, [done = std::move (completion)] (const juce::FileChooser& closed)
        {
            // An empty completion is allowed; the choice is then dropped.
            if (done != nullptr)
                done (closed.getResults());
        });
        return chooser;
    }
};

class NativeMessageBoxes final : public MessageBoxes
{
public:
    void showMessageAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                           const juce::String& buttonText, juce::Component* associated) override
    {
        juce::AlertWindow::showMessageBoxAsync (icon, title, message, buttonText, associated);
    }

    void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                      const juce::String& buttonText, juce::Component* associated) override
    {
        // This runs a modal loop until the box closes, so other messages are handled, and
        // components may be deleted, before it returns.
        juce::AlertWindow::showMessageBox (icon, title, message, buttonText, associated);
    }

    bool askOkCancel (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                      const juce::String& okText, const juce::String& cancelText, juce::Component* associated) override
    {
        // The null callback makes the call wait for the answer; with a callback it would return at
        // once and the result would mean nothing.
        return juce::AlertWindow::showOkCancelBox (icon, title, message, okText, cancelText, associated, nullptr);
    }

    void showEditorMessage (const juce::String& title, const juce::String& message,
                            const juce::String& buttonText, juce::Component* component) override
    {
        // The component selects which editor's overlay shows the message, so it has to be inside
        // one for anything to appear.
        ErrorMessageView::showErrorMessage (title, message, buttonText, component);
    }

    bool askEditorYesNo (const juce::String& title, const juce::String& message, juce::Component* component) override
    {
        return ErrorMessageView::showYesNoBox (title, message, component);
    }
};

class NativeLauncher final : public SystemLauncher
{
public:
    // A missing path or an ordinary file gives false before anything is started; a file would
    // otherwise open in its own application.
    bool openFolder (const juce::File& folder) override
    {
        // The desktop's handler for a folder is its file browser (xdg-open on Linux).
        return folder.isDirectory() && folder.startAsProcess();
    }

    bool openURL (const juce::URL& url) override { return url.launchInDefaultBrowser(); }
};

DesktopServices& currentServices()
{
    // These are built on the first call, and the table last, so it is destroyed before the objects
    // it points to.
    static NativeClipboard clipboard;
    static NativeFileDialogs fileDialogs;
    static NativeMessageBoxes messageBoxes;
    static NativeLauncher launcher;
    static DesktopServices services { &clipboard, &fileDialogs, &messageBoxes, &launcher };
    return services;
}
} // namespace

const DesktopServices& getDesktopServices()
{
    return currentServices();
}

// The whole table is saved before any entry changes. Only pointers are stored, so the replacements
// must outlive this scope.
ScopedDesktopServices::ScopedDesktopServices (DesktopServices replacements)
    : previous (currentServices())
{
    auto& services = currentServices();
    // A null entry keeps what is in use, which may be an outer scope's replacement. If the outer
    // scope replaces the clipboard and the inner one the launcher, both replacements apply inside
    // the inner scope.
    if (replacements.clipboard != nullptr)
        services.clipboard = replacements.clipboard;
    if (replacements.fileDialogs != nullptr)
        services.fileDialogs = replacements.fileDialogs;
    if (replacements.messageBoxes != nullptr)
        services.messageBoxes = replacements.messageBoxes;
    if (replacements.launcher != nullptr)
        services.launcher = replacements.launcher;
}

ScopedDesktopServices::~ScopedDesktopServices()
{
    // All four entries are restored, not just the replaced ones, so scopes must end in reverse
    // order. If an outer scope ended first, the inner one would later put the outer's pointers
    // back.
    currentServices() = previous;
}
} // namespace ferrox
