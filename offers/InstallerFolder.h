#pragma once
#include "core/Text.h"

// The folder one installer is downloaded into and runs from. The elevated installer loads its DLLs from
// its own folder and its current one, so both must be a place its user cannot write: a new folder under
// the Windows folder's Temp whose access list, set as it is created, lets in SYSTEM and the Administrators
// only. Removed with everything in it when the object goes away.
class InstallerFolder {
  public:
    // A new folder of a name never used before, under the Windows folder's Temp.
    InstallerFolder();
    // A new folder `name` inside `parent`. Not made (made() false) when something of that name exists
    // already: a folder made by anyone else could carry an access list of their choosing, so it is left
    // as it is and never used.
    InstallerFolder(const Text& parent, const Text& name);
    ~InstallerFolder();
    InstallerFolder(const InstallerFolder&) = delete;
    InstallerFolder& operator=(const InstallerFolder&) = delete;

    bool made() const { return made_; }
    const Text& path() const { return path_; }

  private:
    void make(const Text& parent, const Text& name);

    Text path_;
    bool made_ = false;
};

// The access list the folder is made with: SYSTEM and the Administrators, full access, inherited by
// everything inside, and nothing from the folder above.
extern const char* const installerFolderAccess;

namespace InstallerFolderSeam {
// The name of a new folder; replaceable so that tests can make it one that exists already.
using NameMaker = Text (*)();
void setNameMaker(NameMaker maker); // nullptr restores the unique name
} // namespace InstallerFolderSeam
