#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <vector>

class BaseProcessor;

/** What a port carries. */
enum class PortType
{
    Audio = 0,
    Modulation = 1,
    Level = 2,
};

/** "Audio", "Modulation" or "Level"; empty for any other value. */
juce::String getPortTypeName (PortType type);

/** The board's menu sections; every processor type belongs to one. */
enum class ProcessorCategory
{
    Drive = 0,
    Tone = 1,
    Modulation = 2,
    Utility = 3,
    Other = 4,
};

/** One cable: from an output port of one processor to an input port of another. */
struct ConnectionInfo
{
    BaseProcessor* startProc = nullptr;
    int startPort = 0;
    BaseProcessor* endProc = nullptr;
    int endPort = 0;
};

bool operator== (const ConnectionInfo& a, const ConnectionInfo& b) noexcept;
bool operator!= (const ConnectionInfo& a, const ConnectionInfo& b) noexcept;

/** The types of a processor's input or output ports; its length is the port count. Defaults to one audio port. */
class PortTypeList
{
public:
    PortTypeList() : types { PortType::Audio } {}
    PortTypeList (std::initializer_list<PortType> portTypes) : types (portTypes) {}

    /** No ports at all (an empty brace list would be the default single audio port). */
    static PortTypeList none() { return PortTypeList (std::vector<PortType> {}); }

    /** A list of n ports of one type. */
    static PortTypeList uniform (int numPorts, PortType type) { return PortTypeList (std::vector<PortType> ((size_t) juce::jmax (0, numPorts), type)); }

    [[nodiscard]] int size() const noexcept { return (int) types.size(); }
    [[nodiscard]] PortType operator[] (int index) const noexcept { return types[(size_t) index]; }

private:
    explicit PortTypeList (std::vector<PortType> portTypes) : types (std::move (portTypes)) {}

    std::vector<PortType> types;
};
