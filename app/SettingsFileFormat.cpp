#include "SettingsFileFormat.h"

namespace
{
    const char* const fileTag = "PROPERTIES";
    const char* const valueTag = "VALUE";
    const char* const nameAttribute = "name";
    const char* const valueAttribute = "val";

    // The bytes served as a file's stream would serve them, so that the parser decodes them as it
    // decodes a file (byte order marks, UTF-16).
    class BytesSource : public juce::InputSource
    {
    public:
        explicit BytesSource (const std::string& source) : bytes (source) {}

        juce::InputStream* createInputStream() override
        {
            return new juce::MemoryInputStream (bytes.data(), bytes.size(), false);
        }
        juce::InputStream* createInputStreamFor (const juce::String&) override { return nullptr; }
        juce::int64 hashCode() const override { return juce::int64 (bytes.size()); }

    private:
        const std::string& bytes;
    };

    // The text JUCE's one-line format gives `e`. That format itself can't be used: it writes a null line
    // ending (and crashes) for an element that follows text and holds elements of its own, as in
    // "<a>t<b><c/></b></a>". Written here element by element, each tag with its attributes and each text
    // by JUCE, it is the same text for everything that format writes, and no crash for the rest. The
    // depth is the file's, which the file check bounds.
    void appendOneLine (juce::String& text, const juce::XmlElement& e)
    {
        const auto oneLine = juce::XmlElement::TextFormat().singleLine().withoutHeader();
        if (e.isTextElement() || e.getFirstChildElement() == nullptr)
        {
            text += e.toString (oneLine);
            return;
        }

        juce::XmlElement tag (e);
        tag.deleteAllChildElements();
        text += tag.toString (oneLine).dropLastCharacters (2) + ">";   // "<tag a=".."/>" opened

        for (auto* child : e.getChildIterator())
            appendOneLine (text, *child);

        text += "</" + e.getTagName() + ">";
    }

    // A value stored as a child element (files JUCE wrote) reads back as that element's one-line text.
    juce::String valueOf (const juce::XmlElement& e)
    {
        juce::String text;
        if (auto* child = e.getFirstChildElement())
            appendOneLine (text, *child);
        else
            text = e.getStringAttribute (valueAttribute);
        return text;
    }
}

bool SettingsFileFormat::read (const std::string& bytes, juce::PropertySet& properties)
{
    juce::XmlDocument document { juce::String() };
    document.setInputSource (new BytesSource (bytes));

    const auto xml = document.getDocumentElementIfTagMatches (fileTag);
    if (xml == nullptr)
        return false;

    for (auto* e : xml->getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute (nameAttribute);
        if (name.isNotEmpty())
            properties.getAllProperties().set (name, valueOf (*e));
    }
    return true;
}

juce::MemoryBlock SettingsFileFormat::write (juce::PropertySet& properties)
{
    juce::XmlElement document (fileTag);
    {
        const juce::ScopedLock lock (properties.getLock());
        const auto& all = properties.getAllProperties();

        for (int i = 0; i < all.size(); ++i)
        {
            auto* e = document.createNewChildElement (valueTag);
            e->setAttribute (nameAttribute, all.getAllKeys()[i]);
            e->setAttribute (valueAttribute, all.getAllValues()[i]);
        }
    }

    juce::MemoryOutputStream out;
    document.writeTo (out, {});
    return out.getMemoryBlock();
}
