#include "WaveshapeComboBox.h"

#include "WaveshaperShapes.h"

namespace
{
const juce::String shapeTag = "shape";
} // namespace

/**
    Ties the box to "shape" both ways. A change that comes from the parameter
    moves the box with a flag set, so that the box's change notification does
    not send the value back.
*/
class WaveshapeComboBox::CustomBoxAttach : public juce::ComboBox::Listener
{
public:
    CustomBoxAttach (juce::ComboBox& comboBox, juce::RangedAudioParameter& shapeParam, juce::UndoManager* undoManager)
        : box (comboBox),
          attachment (shapeParam, [this] (float shapeIndex) { parameterChanged (shapeIndex); }, undoManager)
    {
        attachment.sendInitialUpdate();
        box.addListener (this);
    }

    ~CustomBoxAttach() override { box.removeListener (this); }

    void comboBoxChanged (juce::ComboBox*) override
    {
        if (updatingFromParameter)
            return;

        // One gesture, so one undo step; nothing at all when the value is unchanged.
        attachment.setValueAsCompleteGesture ((float) (box.getSelectedId() - 1));
    }

private:
    void parameterChanged (float shapeIndex)
    {
        const auto itemID = (int) shapeIndex + 1;
        if (box.getSelectedId() == itemID)
            return;

        const auto wasUpdating = std::exchange (updatingFromParameter, true);
        box.setSelectedId (itemID, juce::sendNotificationSync);
        updatingFromParameter = wasUpdating;
    }

    juce::ComboBox& box;
    juce::ParameterAttachment attachment;
    bool updatingFromParameter = false;
};

const std::map<std::string, std::vector<int>>& WaveshapeComboBox::getShapeGroups()
{
    static const std::map<std::string, std::vector<int>> groups {
        { "Saturator", { 0, 39, 1, 2, 40 } },
        { "Effect", { 3, 4 } },
        { "Harmonic", { 5, 6, 7, 8, 16, 17, 18, 19, 20, 21, 22 } },
        { "Rectifiers", { 9, 10, 11, 12 } },
        { "Wavefolder", { 41, 13, 14, 15 } },
        { "Fuzz", { 23, 25, 26, 24, 27 } },
        { "Trigonometric", { 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38 } },
    };
    return groups;
}

WaveshapeComboBox::WaveshapeComboBox (juce::AudioProcessorValueTreeState& parameters, ferrox::HostContextProvider& hostContextProvider)
    : vts (parameters)
{
    auto* shapeParam = vts.getParameter (shapeTag);
    jassert (shapeParam != nullptr);
    attach = std::make_unique<CustomBoxAttach> (*this, *shapeParam, vts.undoManager);
    shapeValue = vts.getRawParameterValue (shapeTag);

    clear();
    const auto currentShape = (int) shapeValue->load();
    const auto& names = ferrox::drive::shapeNames;
    for (const auto& [groupName, shapes] : getShapeGroups())
    {
        juce::PopupMenu subMenu;
        for (auto shape : shapes)
            subMenu.addItem (shape + 1, juce::isPositiveAndBelow (shape, names.size()) ? names[shape] : juce::String(), true, shape == currentShape);
        getRootMenu()->addSubMenu (groupName, subMenu, true);
    }
    setSelectedId (currentShape + 1, juce::sendNotificationAsync);

    hostContextProvider.registerParameterComponent (*this, *shapeParam);

    // The board makes no box for a parameter whose id followed by "__" appears in a custom component's name.
    setName (shapeTag + "__box");
}

WaveshapeComboBox::~WaveshapeComboBox()
{
    attach.reset();
}

void WaveshapeComboBox::visibilityChanged()
{
    setName (vts.getParameter (shapeTag)->getName (1024));
}
