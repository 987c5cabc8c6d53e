#pragma once
// Where the help page and its picture are written. Their names are fixed, so they must go
// where no other user can create files: a name planted by someone else in a shared folder
// could be a link that makes our write clobber its target.

#include <string>

namespace linkveil::help {

constexpr char kPageName[] = "temp_linkveil_help.html";
constexpr char kPictureName[] = "temp_linkveil_gif.gif";

// The folder for the help files, ending in the separator. On Windows the user's own
// temporary folder (the root of drive C: when there is none). Elsewhere the session's
// runtime folder, else the temporary folder when only we can write to it, else a folder of
// ours inside the shared temporary folder (owner-only access).
std::string ChooseHelpFolder();

// Called before each write of a help file: the folder must (still) be ours and closed to
// other users, recreated when it has gone; a link at the file's name is removed, never
// written through. False when the file must not be written.
bool PrepareHelpFile(const std::string& path);

} // namespace linkveil::help
