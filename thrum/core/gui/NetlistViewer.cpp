/*
 * Builds an editable table of circuit quantities beside a schematic and opens it in a window. The
 * constructor makes the rows, note and drawable, then sets the size, which leads to resized. Edits
 * flow from a label through parseValueText and a clamp into the quantity, and the label is then
 * rewritten from the stored value. resized and paint work out the same grid separately, so a
 * change to rows or columns must be made in both. openNetlistWindow puts the one-time warning
 * between building and showing.
 */
#include "NetlistViewer.h"

#include "ErrorMessageView.h"

#include <thrum/core/SharedObjects.h>

namespace netlist
{
// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope is otherwise private to its source file.
const char* const netlistWarningMessage =
    "The netlist view allows you to customise the internal parameters of the circuit model. "
    "While we have attempted to constrain the parameters to a reasonably safe range, please take care when "
    "editing the parameters, by using a safety limiter and avoiding the use of headphones.\n\n"
    "Are you sure you want to continue?";

void NetlistViewer::ComponentLabel::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Without a handler the label falls back to the normal Label behaviour.
    if (onDoubleClick != nullptr)
    {
        onDoubleClick();
        return;
    }

    juce::Label::mouseDoubleClick (e);
}

float NetlistViewer::parseValueText (const juce::String& text)
{
    // Splits the text at the first character that is not a digit or point: "4.7k" becomes 4.7 and
    // "k", giving 4700. Text that starts with anything else, a minus sign or a space included, has
    // an empty number part and yields 0.
    const auto numberPart = text.initialSectionContainingOnly ("0123456789.");
    const auto suffix = text.substring (numberPart.length());
    const auto number = (float) numberPart.getDoubleValue();

    struct Prefix
    {
        const char* letters;
        float multiplier;
    };
    // Case matters here: "M" is mega and "m" is milli, while kilo takes either case. The table is
    // searched from the top, so if the suffix holds letters of several entries, the earlier entry
    // wins, wherever its letter stands in the text.
    static const Prefix prefixes[] = {
        { "kK", 1.0e3f },
        { "M", 1.0e6f },
        { "m", 1.0e-3f },
        { "u\xce\xbc", 1.0e-6f },
        { "n", 1.0e-9f },
        { "p", 1.0e-12f },
    };

    for (const auto& prefix : prefixes)
        if (suffix.containsAnyOf (juce::String (juce::CharPointer_UTF8 (prefix.letters))))
            return prefix.multiplier * number;

    return number;
}

NetlistViewer::NetlistViewer (CircuitQuantityList& quantities)
    : pluginSettings (ferrox::getSharedPluginSettings())
{
    setName ("Circuit Netlist");

    // The callbacks below keep references to these elements, so the container must not reallocate
    // or drop any while the viewer exists.
    for (auto& quantity : quantities.quantities)
    {
        // OwnedArray stores pointers, so a LabelPair stays at its address when more rows are added
        // and the captured valueLabel remains valid.
        auto* row = rows.add (std::make_unique<LabelPair>());
        auto& valueLabel = row->valueLabel;

        row->nameLabel.setText (quantity.name, juce::dontSendNotification);
        row->nameLabel.setJustificationType (juce::Justification::centred);
        row->nameLabel.setColour (juce::Label::textColourId, juce::Colours::black);
        row->nameLabel.onDoubleClick = [&quantity, &valueLabel]
        {
            quantity.value = quantity.defaultValue;
            // Raised after the value is stored, because the flag announces a value that is ready
            // to be read.
            quantity.needsUpdate = true;
            valueLabel.setText (toString (quantity), juce::dontSendNotification);
        };
        addAndMakeVisible (row->nameLabel);

        valueLabel.setText (toString (quantity), juce::dontSendNotification);
        valueLabel.setJustificationType (juce::Justification::centred);
        valueLabel.setColour (juce::Label::textColourId, juce::Colours::black);
        valueLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
        valueLabel.setColour (juce::TextEditor::highlightColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x33));
        valueLabel.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
        valueLabel.setColour (juce::CaretComponent::caretColourId, juce::Colours::black);
        // A single click starts editing, a double click adds nothing, and losing focus keeps the
        // typed text instead of discarding it.
        valueLabel.setEditable (true, false, false);
        valueLabel.onEditorShow = [&valueLabel]
        {
            // The editor exists only while the label is being edited, so its justification has to
            // be set each time it is shown.
            if (auto* editor = valueLabel.getCurrentTextEditor())
                editor->setJustification (juce::Justification::centred);
        };
        valueLabel.onTextChange = [&quantity, &valueLabel]
        {
            const auto entered = parseValueText (valueLabel.getText());
            // With a maximum of 100000, typing "1M" stores 100000. Unreadable text parses as 0 and
            // is then clamped like any other number, so it can end at the minimum.
            quantity.value = juce::jlimit (quantity.minValue, quantity.maxValue, entered);
            quantity.needsUpdate = true;
            // Shows what was stored in place of what was typed. A notification here would call
            // this handler again with the formatted text.
            valueLabel.setText (toString (quantity), juce::dontSendNotification);
        };
        addAndMakeVisible (valueLabel);
    }

    if (! quantities.extraNote.empty())
    {
        noteLabel.setText ("Note: " + juce::String (quantities.extraNote), juce::dontSendNotification);
        noteLabel.setJustificationType (juce::Justification::topLeft);
        noteLabel.setColour (juce::Label::textColourId, juce::Colours::black);
        // A label starts out invisible, so resized and paint can use noteLabel.isVisible() to tell
        // whether there is a note.
        addAndMakeVisible (noteLabel);
    }

    // A negative size becomes 0 before the cast, which would otherwise turn it into a huge length.
    // Data that cannot be parsed gives null, and the schematic's width and height then count as 0.
    schematic = juce::Drawable::createFromImageData (quantities.schematicSVG, (size_t) juce::jmax (0, quantities.schematicSVGSize));
    if (schematic != nullptr)
        addAndMakeVisible (*schematic);

    const auto numRows = rows.size();
    const auto dw = getSchematicWidth();
    const auto dh = getSchematicHeight();
    // Setting the size calls resized, so rows, note and schematic must exist by now. The schematic
    // and its margins take dw + 20, leaving a table of 250 pixels for one group or 450 for two.
    // The height of 459 is 17 rows of 27: the header and 16 quantities.
    if (numRows <= rowsPerColumn)
        setSize (dw + 270, juce::jmax (dh + 20, rowHeight * (numRows + 1)));
    else
        setSize (dw + 470, dh < 440 ? 459 : dh + 20);

    // Registers the setting with its default before openNetlistWindow, which builds the viewer
    // first, reads it.
    pluginSettings->addProperties ({ { warningSettingID, false } });
}

NetlistViewer::~NetlistViewer() = default;

void NetlistViewer::resized()
{
    const auto tableWidth = getTableWidth();
    if (schematic != nullptr)
        schematic->setTransformToFit (juce::Rectangle<float> ((float) tableWidth + 10.0f, 10.0f,
                                                              (float) juce::jmax (0, juce::jmin (getWidth(), getSchematicWidth() + 20) - 20),
                                                              (float) juce::jmax (0, juce::jmin (getHeight(), getSchematicHeight() + 20) - 20)),
                                      juce::RectanglePlacement::stretchToFit);

    const auto numRows = rows.size();
    const auto twoGroups = numRows > rowsPerColumn;
    const auto columnWidth = (int) ((float) tableWidth * (twoGroups ? 0.25f : 0.5f));

    for (int i = 0; i < numRows; ++i)
    {
        const auto inSecondGroup = twoGroups && i >= rowsPerColumn;
        const auto x = inSecondGroup ? 2 * columnWidth : 0;
        // Row 0 of the table is the header. With 16 rows per group, index 16 gets y = 27 * (16 -
        // 15) = 27, level with index 0 in the first group.
        const auto y = rowHeight * (inSecondGroup ? i - (rowsPerColumn - 1) : i + 1);
        rows[i]->nameLabel.setBounds (x, y, columnWidth, rowHeight);
        rows[i]->valueLabel.setBounds (x + columnWidth, y, columnWidth, rowHeight);
    }

    if (noteLabel.isVisible() && numRows > 0)
    {
        const auto last = rows.getLast()->valueLabel.getBounds();
        // Starts one column left of the last value, so the note spans both the name and value
        // columns beneath the last row.
        noteLabel.setBounds (last.getX() - last.getWidth(), last.getBottom(), 2 * last.getWidth(), getHeight() - last.getBottom());
    }
}

void NetlistViewer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (20.0f).boldened());

    const auto width = (float) getTableWidth();
    const auto height = (float) getHeight();
    const auto numRows = rows.size();
    const auto noteShown = noteLabel.isVisible();
    constexpr auto lineThickness = 2.0f;
    const auto rowY = [] (int k) { return (float) (rowHeight * k); };

    const auto header = [&g] (const char* text, int x, int w)
    { g.drawText (text, x, 0, w, rowHeight, juce::Justification::centred, true); };

    if (numRows <= rowsPerColumn)
    {
        // One line lies under the header and one under each quantity: three quantities give lines
        // at 27, 54, 81 and 108.
        for (int k = 1; k <= numRows + 1; ++k)
            g.drawLine (0.0f, rowY (k), width, rowY (k), lineThickness);

        // The divider stops below the last row when there is a note, as it would otherwise cut
        // through the note's text.
        g.drawLine (width * 0.5f, 0.0f, width * 0.5f, noteShown ? rowY (numRows + 1) : height, lineThickness);
        g.drawLine (width, 0.0f, width, height, lineThickness);

        const auto columnWidth = (int) (width * 0.5f);
        header ("Component", 0, columnWidth);
        header ("Value", columnWidth, columnWidth);
        return;
    }

    const auto halfWidth = (int) (width * 0.5f);
    const auto quarter = width * 0.25f;

    for (int k = 1; k <= rowsPerColumn; ++k)
        g.drawLine (0.0f, rowY (k), (float) halfWidth, rowY (k), lineThickness);
    // The second group holds numRows - 16 quantities, plus one line for the header: 20 quantities
    // give 5 lines, the last at 135, where the fourth row ends.
    for (int k = 1; k <= numRows - (rowsPerColumn - 1); ++k)
        g.drawLine ((float) halfWidth, rowY (k), width, rowY (k), lineThickness);

    g.drawLine (quarter, 0.0f, quarter, height, lineThickness);
    g.drawLine (2.0f * quarter, 0.0f, 2.0f * quarter, height, lineThickness);
    g.drawLine (3.0f * quarter, 0.0f, 3.0f * quarter, noteShown ? rowY (numRows - (rowsPerColumn - 1)) : height, lineThickness);
    g.drawLine (width, 0.0f, width, height, lineThickness);

    const auto cell = (int) quarter;
    header ("Component", 0, cell);
    header ("Value", cell, cell);
    header ("Component", 2 * cell, cell);
    header ("Value", 3 * cell, cell);
}

std::unique_ptr<NetlistWindow> openNetlistWindow (juce::AudioProcessorEditor& editor,
                                                  CircuitQuantityList& quantities,
                                                  const std::function<bool()>& ownerStillAlive)
{
    // Becomes null if the editor is deleted while the question is open; the plain reference would
    // dangle.
    juce::Component::SafePointer<juce::AudioProcessorEditor> safeEditor (&editor);

    auto window = std::make_unique<NetlistWindow> (editor, quantities);
    window->setResizable (false, false);

    auto& viewer = window->getViewComponent();
    auto settings = viewer.pluginSettings;

    // getProperty takes the settings' lock only for the read, so nothing is
    // locked while the question below runs its nested message loop.
    if (! settings->getProperty<bool> (NetlistViewer::warningSettingID))
    {
        const auto accepted = ErrorMessageView::showYesNoBox ("Warning", netlistWarningMessage, &viewer);
        // Returning destroys the hidden window. A refusal is not stored, so the question comes up
        // again next time.
        if (! accepted || safeEditor == nullptr || ! ownerStillAlive())
            return nullptr;

        settings->setProperty (NetlistViewer::warningSettingID, true);
    }

    if (auto* parent = window->getParentComponent())
    {
        window->setCentrePosition (parent->getWidth() / 2, parent->getHeight() / 2);
        // A window larger than its parent would start at a negative position: 500 pixels high in a
        // parent of 400 gives y = 200 - 250 = -50. Moving it to 0 keeps its top edge in view.
        if (window->getY() < 0)
            window->setTopLeftPosition (window->getX(), 0);
        if (window->getX() < 0)
            window->setTopLeftPosition (0, window->getY());
    }

    window->toFront (true);
    window->setVisible (true);
    return window;
}
} // namespace netlist
