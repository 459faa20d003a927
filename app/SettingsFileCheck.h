// A look at the settings file's text before the store hands it to JUCE's XML reader. That reader
// recurses once per nesting level (a deeply nested file overflows the stack), takes time per key in
// proportion to the keys before it (tens of thousands of keys stall the start for seconds) and expands
// entities declared in a document type; it also takes some texts as other texts without a word (an
// entity it doesn't know, a character number out of range). The program writes one XML list of values,
// each in an attribute, and never a file this check refuses (files JUCE wrote may keep a value whose text
// is markup as the value's child element); so a file far from that shape is one it never wrote: it
// counts as unreadable, the store sets it aside and starts from the defaults, and the next save writes a
// good file.
#pragma once

#include <juce_core/juce_core.h>

class SettingsFileCheck
{
public:
    // Three values take a few hundred bytes; 64 kB leaves room for two hundred times that (hand edits,
    // keys of later versions) and is still read and parsed in a millisecond or two.
    static constexpr juce::int64 maxFileBytes = 64 * 1024;
    // The root element, its values and, below a value, its markup up to 14 levels deep (as JUCE kept
    // markup values): far more than a hand-written value needs, far less than strains the reader's
    // recursion.
    static constexpr int maxDepth = 16;
    // Far above the four elements written, far below the key counts that make the reader crawl.
    static constexpr int maxElements = 1000;

    // Whether JUCE's reader can be given this text and takes it as it stands: it starts as XML does,
    // declares no document type, nests at most maxDepth deep with at most maxElements elements, keeps
    // '<' out of tags, uses only references to single characters that XML defines, and is UTF-8 in the
    // shortest forms. Scans without recursion; a NUL ends the text, as it does for JUCE.
    static bool isSafeToRead (const char* text, size_t size);
};
