// The settings file's format, as JUCE's PropertiesFile reads and writes it in XML: a <PROPERTIES>
// element holding one <VALUE name=".." val=".."/> per key, in the order of the set. Every value is
// written in the attribute, which reads back exactly as it was, whatever its text. Files JUCE wrote keep
// a value whose text is markup as the VALUE's child element; such a value reads back as JUCE reads it:
// that element's text on one line.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <string>

class SettingsFileFormat
{
public:
    // Takes the values of a PROPERTIES document in `bytes` (decoded as JUCE decodes a file) into
    // `properties`, without marking them as changed. False, and nothing taken, when it is no such document.
    static bool read (const std::string& bytes, juce::PropertySet& properties);

    // The file's bytes for these values: byte for byte what JUCE writes for values that are not markup.
    static juce::MemoryBlock write (juce::PropertySet& properties);
};
