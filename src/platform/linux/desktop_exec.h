#pragma once
// The command a desktop entry's Exec key gives for opening one folder, expanded by the desktop
// entry rules, so that a folder handler starts without a word to the session bus (GIO's own
// launch first connects to the bus, and waits for ever on one that never answers).
#include <expected>
#include <string>
#include <vector>

namespace glyphary {

struct DesktopEntryCommand {
  std::string exec;        // the Exec value, its key-file escapes undone
  std::string name;        // the entry's name, for %c
  std::string icon;        // the entry's Icon, for %i; "" for none
  std::string entry_file;  // the entry's own file, for %k
};

// The argument vector that opens `folder`: %f, %F, %u and %U give its absolute path (a local
// folder goes as a path also where a URI is taken, as GIO gives it), %i "--icon" and the icon, %c
// the name, %k the entry's file, %% a percent sign, and the deprecated codes nothing; without a
// file code the path is added last. Each value is one argument whatever it holds. Fails with the
// reason when Exec is empty or its quoting is broken.
std::expected<std::vector<std::string>, std::string> folder_command(const DesktopEntryCommand& entry,
                                                                    const std::string& folder);

}  // namespace glyphary
