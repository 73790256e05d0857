#pragma once

#include "PresetSearchDatabase.h"
#include "PresetsSaveDialog.h"

#include <thrum/core/PresetManager.h>
#include <thrum/core/Preset.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/**
    The preset search: a search field, the presets found (best first) and how
    many there are. Every change of the typed text searches again; a double
    click on a result, or Return on the selected one, loads that preset and
    leaves the window open.

    The index is built from the manager's presets when the search opens
    (initialiseSearch). When the manager's preset list changes while the
    window exists, the results (which point into the old list) are dropped
    and the index is built again. Message thread only.
*/
class PresetSearchWindow : public juce::Component,
                           private ferrox::PresetManager::Listener
{
public:
    struct SearchLabel : LabelWithCentredEditor
    {
        std::function<void (const juce::String&)> labelChangeCallback = [] (const juce::String&) {};

    protected:
        void textEditorTextChanged (juce::TextEditor& typing) override
        {
            LabelWithCentredEditor::textEditorTextChanged (typing);
            labelChangeCallback (typing.getText());
        }
    };

    struct ResultsListModel : juce::ListBoxModel
    {
        int getNumRows() override { return (int) results.size(); }
        void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override { choose (row); }
        void returnKeyPressed (int lastRowSelected) override { choose (lastRowSelected); }

        void choose (int row)
        {
            if (row >= 0 && row < (int) results.size())
                presetChosenCallback (results[(size_t) row]);
        }

        std::vector<const ferrox::Preset*> results;
        std::function<void (const ferrox::Preset*)> presetChosenCallback = [] (const ferrox::Preset*) {};
    };

    explicit PresetSearchWindow (ferrox::PresetManager& presetManager);
    ~PresetSearchWindow() override;

    /** Builds the index from the manager's presets and shows every field empty; logs the time it took. */
    void initialiseSearch();

    /** Searches for the text and shows the results. */
    void updateSearchResults (const juce::String& query);

    void paint (juce::Graphics& g) override;
    void resized() override;

    SearchLabel& getSearchField() noexcept { return *searchLabel; }
    juce::ListBox& getResultsList() noexcept { return resultsBox; }
    juce::Label& getCountLabel() noexcept { return countLabel; }
    ResultsListModel* getResultsModel() noexcept { return resultsModel.get(); }

private:
    void presetListUpdated() override;
    void buildIndex();

    ferrox::PresetManager& manager;
    PresetSearchDatabase database;
    std::unique_ptr<SearchLabel> searchLabel;
    std::unique_ptr<ResultsListModel> resultsModel;
    juce::ListBox resultsBox;
    juce::Label countLabel;
    std::vector<PresetSearchDatabase::Result> scoredResults;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSearchWindow)
};
