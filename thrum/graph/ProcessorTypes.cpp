/*
 * Names the port types and compares cables; two cables are equal only when both processor
 * addresses and both port indices match.
 */
#include "ProcessorTypes.h"

juce::String getPortTypeName (PortType type)
{
    switch (type)
    {
        case PortType::Audio: return "Audio";
        case PortType::Modulation: return "Modulation";
        case PortType::Level: return "Level";
    }
    return {};
}

bool operator== (const ConnectionInfo& a, const ConnectionInfo& b) noexcept
{
    return a.startProc == b.startProc && a.startPort == b.startPort && a.endProc == b.endProc && a.endPort == b.endPort;
}

bool operator!= (const ConnectionInfo& a, const ConnectionInfo& b) noexcept
{
    return ! (a == b);
}
