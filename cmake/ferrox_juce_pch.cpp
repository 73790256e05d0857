// The unit that builds the shared precompiled JUCE header (see
// FerroxJuce.cmake); it has no code of its own.
