// The user's folders, found as Linux programs find them (the XDG Base Directory rules) rather than
// through JUCE's special locations: those open ~/.config/user-dirs.dirs (a FIFO there blocks the start
// for ever) and recurse without end on a HOME that starts with "~". Paths are bytes as the environment
// and the password database hold them, never decoded as text: a home named in Latin-1 stays as it is.
#pragma once

#include <string>

#include <sys/types.h>

class UserFolders
{
public:
    // $HOME when it holds an absolute path, else the user's home folder in the password database when
    // that is one; empty when neither is.
    static std::string home();
    // $XDG_CONFIG_HOME when it holds an absolute path, else ".config" in the home folder; empty without a
    // home folder.
    static std::string configHome();
    // $XDG_RUNTIME_DIR when it holds an absolute path, else empty.
    static std::string runtimeDir();
    // $TMPDIR when it holds an absolute path, else /tmp.
    static std::string temporaryDir();

    // The folder `name` in the config home; empty without a config home. Earlier versions kept their
    // files in ~/.config whatever XDG_CONFIG_HOME said: while nothing named `fileName` stands in the
    // config home's folder and one stands in ~/.config's, that folder is the one.
    static std::string configFolder (const std::string& name, const std::string& fileName);

    // `name` in `folder`, one slash between them whatever `folder` ends with ("/" and "x" give "/x").
    static std::string childOf (const std::string& folder, const std::string& name);

    // Makes the folder with `mode` (less the umask) unless something stands there already. Its parent
    // must exist, but for the config home, which is made first (0700) when missing. A folder made inside
    // the home folder belongs to the home's owner and group wherever the process may give it to them
    // (run as root with a user's HOME). 0, or the error number of what failed.
    static int makeFolder (const std::string& path, mode_t mode);

    // Call first in main, before any thread starts. JUCE expands "~" through HOME, so HOME becomes the
    // home folder found above when it holds no absolute path (or empty, when there is none), and JUCE's
    // font lookup keeps off a HOME whose bytes JUCE's strings can't hold. Returns a line naming a HOME
    // that could not be used, else an empty string.
    static std::string settleHome();
};
