// Reads, writes and deletes the progress file "SavedGame.gd" in the data folder.
//
// Beside it: "SavedGame.gd.bak", the file as it was before the last save replaced it,
// which the loader falls back to when the main file cannot be read; and
// "SavedGame.gd.bad" (then ".bad.1" ...), unreadable files moved aside so that nothing a
// player could still recover is ever overwritten.
#pragma once

#include <string>

namespace te {
class Engine;
}

// Each call is about the progress of one engine: its record, its data folder.
class Velk_SaveLoad {
  public:
    static std::string GetSavePath(te::Engine& engine);
    // Writes SaveData.Instance. A failed write is logged and the game goes on with the
    // record in memory; the file on disk stays as it was.
    static void SaveProgress(te::Engine& engine);
    // Makes the file's record SaveData.Instance, or writes a new file when there is none.
    static void LoadProgress(te::Engine& engine);
    static void DeleteProgress(te::Engine& engine);

    // Progress initialisation, shared by every scene controller: a default record, then
    // LoadProgress, then GameManager.Initialized. Does nothing once Initialized is set, so
    // the file is read only by the engine's first scene.
    static void InitializeProgress(te::Engine& engine);
};
