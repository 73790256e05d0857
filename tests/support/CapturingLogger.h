#pragma once

#include <juce_core/juce_core.h>

namespace ferrox::test
{
/** Captures every line logged while it is the current logger. */
struct CapturingLogger : juce::Logger
{
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override { lines.add (message); }

    /** How many lines start with the text. */
    int count (const juce::String& start) const
    {
        auto n = 0;
        for (const auto& line : lines)
            n += line.startsWith (start) ? 1 : 0;
        return n;
    }

    juce::StringArray lines;
};
} // namespace ferrox::test
