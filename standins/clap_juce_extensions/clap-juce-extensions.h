#pragma once

/*
    Our own minimal stand-in for the CLAP extension kit's JUCE capability
    classes. No CLAP wrapper is built here, so the kit is reduced to the three
    interfaces the framework derives from: the "running under CLAP" flag, the
    processor's preset-load-by-location request and the parameter modulation
    operations. The argument lists are ours; only the shape of the interfaces
    matters to the code that derives from them.
*/

#include <cstdint>

namespace clap_juce_extensions
{
/** Tells an instance whether a CLAP wrapper created it. Never set in our builds. */
struct clap_properties
{
    clap_properties() = default;
    virtual ~clap_properties() = default;

    /** True only when the instance runs under a CLAP wrapper. */
    bool is_clap = false;
};

/** Processor capabilities a CLAP wrapper may ask for. */
struct clap_juce_audio_processor_capabilities
{
    virtual ~clap_juce_audio_processor_capabilities() = default;

    /** Whether the processor can load a preset from a location the host names. */
    virtual bool supportsPresetLoad() const noexcept { return false; }

    /**
        Loads the preset at a location. The kind numbers the location as the
        CLAP preset-discovery standard does; location may be null. Returns
        true when a preset was loaded.
    */
    virtual bool presetLoadFromLocation (uint32_t /*locationKind*/, const char* /*location*/, const char* /*loadKey*/)
    {
        return false;
    }
};

/** Parameter modulation operations a CLAP wrapper may call. */
struct clap_juce_parameter_capabilities
{
    virtual ~clap_juce_parameter_capabilities() = default;

    virtual bool supportsMonophonicModulation() = 0;

    /** Applies a modulation amount, in normalised units, shared by all voices. */
    virtual void applyMonophonicModulation (double amount) = 0;

    virtual bool supportsPolyphonicModulation() = 0;

    /** Applies a modulation amount to one note (addressed as CLAP addresses notes). */
    virtual void applyPolyphonicModulation (int32_t noteId, int16_t portIndex, int16_t channel, int16_t key, double amount) = 0;
};
} // namespace clap_juce_extensions
