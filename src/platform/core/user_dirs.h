#pragma once
// The desktop's folders beside the data folder (files.h): where the windowed game's log and
// screenshots go, by the XDG base-directory and user-directory rules.
#include <string>

namespace te {

// $XDG_STATE_HOME/<product> (an absolute path only), else $HOME/.local/state/<product>.
std::string state_dir();

// The user's pictures folder: $XDG_PICTURES_DIR, else its line in
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), "$HOME/..." expanded. Empty when
// there is none, it does not exist, or it is the home folder itself (a desktop without
// such folders sets them to $HOME).
std::string pictures_dir();

// Before a run writes `dir`/<stem>.txt afresh: the earlier runs' logs move up one,
// <stem>.txt to <stem>.1.txt and so on, keeping `keep` runs in all with the new one. Returns
// the path of the new log.
std::string rotate_logs(const std::string& dir, const std::string& stem, int keep);

// Where F12 puts a screenshot: the pictures folder, or the game's data folder `data_dir` when
// there is none, named by the local date and time ("tycoon-express-2026-12-25-21-40-03.png",
// "-2" and on when taken twice in a second).
std::string screenshot_path(const std::string& data_dir);

}  // namespace te
