#include "state/save_load.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "state/game_manager.h"
#include "state/save_data.h"
#include "state/save_file.h"

namespace {

constexpr const char* kSaveFileName = "SavedGame.gd";
constexpr int kMaxSetAside = 10;

// A save that fails is reported once, not on every later save that fails the same way; a
// successful save or a new load starts the reporting afresh.
std::atomic<bool> g_save_failure_reported{false};

// Set when the progress file was there at load but could not be read (no permission): the
// record in memory is not the player's, so this process never saves over the file.
std::mutex g_saving_off_mutex;
std::string g_saving_off;

std::string saving_off() {
    std::lock_guard lock(g_saving_off_mutex);
    return g_saving_off;
}

void set_saving_off(std::string why) {
    std::lock_guard lock(g_saving_off_mutex);
    g_saving_off = std::move(why);
}

void report_save_failure(const std::string& text) {
    if (!g_save_failure_reported.exchange(true)) {
        te::log_error(text);
    }
}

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

std::string Velk_SaveLoad::GetSavePath() {
    return te::data_path(kSaveFileName);
}

void Velk_SaveLoad::SaveProgress() {
    const std::string path = GetSavePath();
    if (!SaveData::Instance) {
        te::log_error("Could not save progress to " + path + ": no progress record is loaded");
        return;
    }
    if (const std::string off = saving_off(); !off.empty()) {
        report_save_failure(off);
        return;
    }
    const SaveFileRead current = read_save_file(path);
    if (current.not_a_file || current.unreadable) {
        // A folder (or the like) is not ours to move, and a file we cannot read may be the
        // player's progress: nothing can be saved until it goes or becomes readable.
        report_save_failure("Could not save progress to " + path + ": " + current.error);
        return;
    }
    if (!current.ok && !current.missing && !set_aside(path, !g_save_failure_reported)) {
        report_save_failure(cannot_move_aside(path));
        return;
    }
    // A good file being replaced becomes the backup, by a rename: it is already whole on disk.
    std::string error;
    std::string backup_error;
    const bool saved = current.ok
                           ? write_save_file_keeping(path, backup_path(path), *SaveData::Instance,
                                                     error, backup_error)
                           : write_save_file(path, *SaveData::Instance, error);
    if (!backup_error.empty())
        te::log_warning("Could not keep a backup of " + path + ": " + backup_error);
    if (!saved) {
        report_save_failure("Could not save progress to " + path + ": " + error);
        return;
    }
    g_save_failure_reported = false;
}

void Velk_SaveLoad::LoadProgress() {
    const std::string path = GetSavePath();
    const std::string backup = backup_path(path);
    g_save_failure_reported = false;
    set_saving_off({});
    te::remove_stale_temporaries(path);
    te::remove_stale_temporaries(backup);

    const SaveFileRead main = read_save_file(path);
    if (main.ok) {
        SaveData::Instance = std::make_unique<SaveData>(main.data);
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
            set_saving_off("Progress is not saved: " + path + " could not be read (" + main.error +
                           "); it is kept as it is");
            blocked = saving_off();
        } else if (!set_aside(path)) {
            blocked = cannot_move_aside(path);
        }
    }

    // Missing or unreadable: the backup holds the last save but one, or the last save itself
    // when a restore from it was cut short.
    const SaveFileRead saved = read_save_file(backup);
    if (saved.ok) {
        SaveData::Instance = std::make_unique<SaveData>(saved.data);
        te::log_info("Game Load Successful --> " + backup);
        te::log_warning("Progress restored from the backup " + backup);
        // Put the main file back, or the next start would depend on the backup alone.
        SaveProgress();
        return;
    }
    if (!saved.missing) {
        te::log_error("Could not load progress from " + backup + ": " + saved.error);
        if (saved.unreadable && blocked.empty()) {
            // It may hold the player's progress: the next save's backup must not replace it.
            set_saving_off("Progress is not saved: " + backup + " could not be read (" +
                           saved.error + "); it is kept as it is");
            blocked = saving_off();
        }
        // Left in place, a bad backup would be overwritten by the next save's backup.
        if (!saved.not_a_file && !saved.unreadable && !set_aside(backup)) {
            return;
        }
    }
    if (!blocked.empty()) {
        // The record in memory stays as it was, and no new file can be written.
        report_save_failure(blocked);
        return;
    }
    te::log_info("New Game Creation Successful --> " + path);
    SaveProgress();
}

void Velk_SaveLoad::DeleteProgress() {
    const std::string path = GetSavePath();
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

void Velk_SaveLoad::InitializeProgress() {
    GameManager& game = GameManager::Instance();
    if (game.Initialized) {
        return;
    }
    SaveData::Instance = std::make_unique<SaveData>();
    LoadProgress();
    game.Initialized = true;
}
