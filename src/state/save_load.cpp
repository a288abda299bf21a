#include "state/save_load.h"

#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "state/game_manager.h"
#include "state/save_data.h"
#include "state/save_file.h"

namespace {

constexpr const char* kSaveFileName = "SavedGame.gd";
constexpr int kMaxSetAside = 10;

// How an engine's saves have gone so far.
struct SaveState {
    // A save that fails is reported once, not on every later save that fails the same way; a
    // successful save or a new load starts the reporting afresh.
    bool failure_reported = false;
    // Set when the progress file was there at load but could not be read (no permission):
    // the record in memory is not the player's, so this engine never saves over the file.
    std::string saving_off;

    void report_failure(const std::string& text) {
        if (!failure_reported) te::log_error(text);
        failure_reported = true;
    }
};

std::string backup_path(const std::string& path) {
    return path + ".bak";
}

// Moves an unreadable file to the first free "<path>.bad", "<path>.bad.1", ... so an
// earlier one is not overwritten; past the last name the last one is reused.
bool set_aside(const std::string& path, bool log_failure = true) {
    std::string target = path + ".bad";
    for (int i = 1; i < kMaxSetAside && te::name_taken(target); ++i) {
        target = path + ".bad." + std::to_string(i);
    }
    std::string error;
    if (!te::rename_file(path, target, &error)) {
        if (log_failure) {
            te::log_error("Could not move the unreadable progress file " + path + " to " + target +
                          ": " + error);
        }
        return false;
    }
    te::log_warning("Moved the unreadable progress file " + path + " to " + target);
    return true;
}

std::string cannot_move_aside(const std::string& path) {
    return "Could not save progress to " + path +
           ": the unreadable file there could not be moved aside";
}

}  // namespace

std::string Velk_SaveLoad::GetSavePath(te::Engine& engine) {
    return engine.data_path(kSaveFileName);
}

void Velk_SaveLoad::SaveProgress(te::Engine& engine) {
    const std::string path = GetSavePath(engine);
    SaveState& state = engine.state<SaveState>();
    const std::unique_ptr<SaveData>& record = SaveData::Instance(engine);
    if (!record) {
        te::log_error("Could not save progress to " + path + ": no progress record is loaded");
        return;
    }
    if (!state.saving_off.empty()) {
        state.report_failure(state.saving_off);
        return;
    }
    const SaveFileRead current = read_save_file(path);
    if (current.not_a_file || current.unreadable) {
        // A folder (or the like) is not ours to move, and a file we cannot read may be the
        // player's progress: nothing can be saved until it goes or becomes readable.
        state.report_failure("Could not save progress to " + path + ": " + current.error);
        return;
    }
    if (!current.ok && !current.missing && !set_aside(path, !state.failure_reported)) {
        state.report_failure(cannot_move_aside(path));
        return;
    }
    // A good file being replaced becomes the backup, by a rename: it is already whole on disk.
    std::string error;
    std::string backup_error;
    const bool saved =
        current.ok ? write_save_file_keeping(path, backup_path(path), *record, error, backup_error)
                   : write_save_file(path, *record, error);
    if (!backup_error.empty())
        te::log_warning("Could not keep a backup of " + path + ": " + backup_error);
    if (!saved) {
        state.report_failure("Could not save progress to " + path + ": " + error);
        return;
    }
    state.failure_reported = false;
}

void Velk_SaveLoad::LoadProgress(te::Engine& engine) {
    const std::string path = GetSavePath(engine);
    const std::string backup = backup_path(path);
    SaveState& state = engine.state<SaveState>();
    std::unique_ptr<SaveData>& record = SaveData::Instance(engine);
    state.failure_reported = false;
    state.saving_off.clear();
    te::remove_stale_temporaries(path);
    te::remove_stale_temporaries(backup);

    const SaveFileRead main = read_save_file(path);
    if (main.ok) {
        record = std::make_unique<SaveData>(main.data);
        te::log_info("Game Load Successful --> " + path);
        return;
    }
    // Where the main file cannot be written, the reason for the first save to report.
    std::string blocked;
    if (!main.missing) {
        te::log_error("Could not load progress from " + path + ": " + main.error);
        // A bad file goes out of the way first, so that putting the main file back can never
        // destroy what is left of the player's progress. A folder is not ours to move.
        if (main.not_a_file) {
            blocked = "Could not save progress to " + path + ": " + main.error;
        } else if (main.unreadable) {
            // Not broken, only out of reach: kept as it is, and never written over while this
            // process runs, even should it become readable.
            state.saving_off = "Progress is not saved: " + path + " could not be read (" +
                               main.error + "); it is kept as it is";
            blocked = state.saving_off;
        } else if (!set_aside(path)) {
            blocked = cannot_move_aside(path);
        }
    }

    // Missing or unreadable: the backup holds the last save but one, or the last save itself
    // when a restore from it was cut short.
    const SaveFileRead saved = read_save_file(backup);
    if (saved.ok) {
        record = std::make_unique<SaveData>(saved.data);
        te::log_info("Game Load Successful --> " + backup);
        te::log_warning("Progress restored from the backup " + backup);
        // Put the main file back, or the next start would depend on the backup alone.
        SaveProgress(engine);
        return;
    }
    if (!saved.missing) {
        te::log_error("Could not load progress from " + backup + ": " + saved.error);
        if (saved.unreadable && blocked.empty()) {
            // It may hold the player's progress: the next save's backup must not replace it.
            state.saving_off = "Progress is not saved: " + backup + " could not be read (" +
                               saved.error + "); it is kept as it is";
            blocked = state.saving_off;
        }
        // Left in place, a bad backup would be overwritten by the next save's backup.
        if (!saved.not_a_file && !saved.unreadable && !set_aside(backup)) {
            return;
        }
    }
    if (!blocked.empty()) {
        // The record in memory stays as it was, and no new file can be written.
        state.report_failure(blocked);
        return;
    }
    te::log_info("New Game Creation Successful --> " + path);
    SaveProgress(engine);
}

void Velk_SaveLoad::DeleteProgress(te::Engine& engine) {
    const std::string path = GetSavePath(engine);
    // The backup goes too, and first: after a reset, a fallback must not bring old progress
    // back, even if the process dies half way.
    for (const std::string& file : {backup_path(path), path}) {
        if (!te::file_exists(file)) {
            continue;
        }
        std::string error;
        if (!te::delete_file(file, &error)) {
            te::log_error("Could not delete the progress file " + file + ": " + error);
        }
    }
}

void Velk_SaveLoad::InitializeProgress(te::Engine& engine) {
    GameManager& game = GameManager::Instance(engine);
    if (game.Initialized) {
        return;
    }
    SaveData::Instance(engine) = std::make_unique<SaveData>();
    LoadProgress(engine);
    game.Initialized = true;
}
