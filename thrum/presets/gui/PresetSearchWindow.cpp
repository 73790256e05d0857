/*
 * Shows a search field, a list of matching presets and a count, and loads the preset chosen from
 * the list. Text from the field goes to updateSearchResults, which queries the database, turns the
 * returned keys back into presets and gives the list a new model. That model holds plain pointers
 * into the manager's presets, so presetListUpdated must drop it when the list is replaced. The
 * database starts empty; initialiseSearch or presetListUpdated fills it through buildIndex.
 */
#include "PresetSearchWindow.h"

#include "PresetAccess.h"

#include <chrono>
#include <cstdio>

void PresetSearchWindow::ResultsListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // The row may lie outside the results, so it is checked before use.
    if (row < 0 || row >= (int) results.size() || results[(size_t) row] == nullptr)
        return;
    const auto& preset = *results[(size_t) row];

    if (rowIsSelected)
        g.fillAll (juce::Colour (0xff0eded4));

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    g.drawLine (0.0f, 0.0f, (float) width, 0.0f, 1.0f);
    // Each row draws only its top line; the last one also closes the list at the bottom.
    if (row == (int) results.size() - 1)
        g.drawLine (0.0f, (float) height, (float) width, (float) height, 1.0f);

    g.setColour (rowIsSelected ? juce::Colours::black : juce::Colours::white);
    g.setFont ((float) height * 0.55f);
    g.drawFittedText (preset.getName(), 0, 0, width, height, juce::Justification::centred, 1);

    g.setFont ((float) height * 0.35f);
    const auto halfHeight = height / 2;
    const auto halfWidth = juce::jmin (width, width / 2);
    // At a row height of 40 this is max (20, 10) - 10 = 10; small rows end at zero instead of a
    // negative height.
    const auto textHeight = juce::jmax (0, juce::jmax (height - halfHeight, 10) - 10);
    g.drawFittedText (preset.getVendor(), 5, halfHeight + 5, juce::jmax (0, halfWidth - 10), textHeight, juce::Justification::left, 1);
    g.drawFittedText (preset.getCategory(), halfWidth + 5, halfHeight + 5, juce::jmax (0, width - halfWidth - 10), textHeight,
                      juce::Justification::right, 1);
}

PresetSearchWindow::PresetSearchWindow (ferrox::PresetManager& presetManager)
    : manager (presetManager),
      searchLabel (std::make_unique<SearchLabel>())
{
    setName ("Presets Search");
    database.resetEntries (100);

    searchLabel->labelChangeCallback = [this] (const juce::String& text) { updateSearchResults (text); };
    addAndMakeVisible (*searchLabel);

    resultsBox.setColour (juce::ListBox::outlineColourId, juce::Colours::white);
    resultsBox.setOutlineThickness (1);
    resultsBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    resultsBox.setRowHeight (40);
    addAndMakeVisible (resultsBox);

    countLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    countLabel.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    countLabel.setJustificationType (juce::Justification::left);
    addAndMakeVisible (countLabel);

    manager.addListener (this);
    // Setting the size calls resized, which lays out the children, so it comes after they are set
    // up.
    setSize (600, 400);
}

// Unregisters first so that the manager can't call a window that is going away, then detaches the
// model so the box holds no pointer to it during destruction.
PresetSearchWindow::~PresetSearchWindow()
{
    manager.removeListener (this);
    resultsBox.setModel (nullptr);
}

void PresetSearchWindow::buildIndex()
{
    database.resetEntries ((size_t) manager.getNumPresets());
    // Has to follow resetEntries, which restores the default weights. Vendor matches count a
    // little less than name or category, and each query word raises the threshold to a further
    // power of 0.5.
    database.setWeights ({ 1.0f, 0.9f, 1.0f, 0.5f });
    ferrox::preset_access::forEachPreset (manager, [this] (int key, const ferrox::Preset& preset)
    {
        database.addEntry (key, preset.getName().toStdString(), preset.getVendor().toStdString(), preset.getCategory().toStdString());
    });
    database.prepareForSearch();
    // With room for every entry, later searches need not grow the result list.
    scoredResults.reserve (database.getNumEntries());
}

void PresetSearchWindow::initialiseSearch()
{
    juce::Logger::writeToLog ("Initializing preset search database...");
    const auto start = std::chrono::steady_clock::now();
    buildIndex();
    const auto elapsedNs = (double) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count();
    char elapsedMs[32] {};
    std::snprintf (elapsedMs, sizeof (elapsedMs), "%g", elapsedNs / 1.0e6);
    juce::Logger::writeToLog ("Finished scanning preset database in " + juce::String (elapsedMs) + " milliseconds");

    searchLabel->setText ({}, juce::sendNotification);
    // Brings list and count in line with the empty query even if setting the text triggers no
    // callback.
    updateSearchResults ({});
}

void PresetSearchWindow::updateSearchResults (const juce::String& query)
{
    const auto utf8 = query.toUTF8();
    // sizeInBytes includes the terminating null, which must not become part of the query.
    database.search (std::string_view (utf8.getAddress(), utf8.sizeInBytes() - 1), scoredResults);

    auto model = std::make_unique<ResultsListModel>();
    // A key that is no longer in the manager's map is skipped.
    for (const auto& result : scoredResults)
        if (const auto* preset = ferrox::preset_access::findPreset (manager, result.key))
            model->results.push_back (preset);
    model->presetChosenCallback = [this] (const ferrox::Preset* preset)
    {
        if (preset != nullptr)
            manager.loadPreset (*preset);
    };

    // The box must point to the new model before the assignment below destroys the old one.
    resultsBox.setModel (model.get());
    resultsModel = std::move (model);
    resultsBox.updateContent();
    resultsBox.repaint();
    // Counts the presets actually listed, not the raw search results.
    countLabel.setText ("Found: " + juce::String ((int) resultsModel->results.size()) + " presets", juce::dontSendNotification);
}

// Leaves the list empty until the next call of updateSearchResults; the current query is not run
// again here.
void PresetSearchWindow::presetListUpdated()
{
    // The results point into the list that has just been replaced: drop them,
    // and index the new list for the next search.
    auto empty = std::make_unique<ResultsListModel>();
    resultsBox.setModel (empty.get());
    resultsModel = std::move (empty);
    resultsBox.updateContent();
    countLabel.setText ("Found: 0 presets", juce::dontSendNotification);
    buildIndex();
}

void PresetSearchWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void PresetSearchWindow::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    // The count strip gets its space first, then the search field, and the list takes the rest. At
    // 600 by 400 the list is 320 high; at a height of 50, top is 30 and nothing remains for it.
    const auto bottom = juce::jmin (height, 20);
    const auto top = juce::jmin (height - bottom, 60);
    const auto clamp = [] (int size) { return juce::jmax (0, size); };

    searchLabel->setBounds (10, 10, clamp (width - 20), clamp (top - 20));
    searchLabel->setFont (juce::Font (22.0f));
    resultsBox.setBounds (10, top, clamp (width - 20), clamp (height - bottom - top));
    countLabel.setBounds (10, height - bottom + 1, clamp (width - 20), clamp (bottom - 2));
}
