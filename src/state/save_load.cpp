#include "state/save_load.h"

#include <filesystem>
#include <memory>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "state/game_manager.h"
#include "state/save_data.h"
#include "state/save_file.h"

namespace {

constexpr const char* kSaveFileName = "SavedGame.gd";
constexpr int kMaxSetAside = 10;

std::string backup_path(const std::string& path) {
    return path + ".bak";
}

bool name_taken(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Moves an unreadable file to the first free "<path>.bad", "<path>.bad.1", ... so an
// earlier one is not overwritten; past the last name the last one is reused.
bool set_aside(const std::string& path) {
    std::string target = path + ".bad";
    for (int i = 1; i < kMaxSetAside && name_taken(target); ++i) {
        target = path + ".bad." + std::to_string(i);
    }
    std::string error;
    if (!te::rename_file(path, target, &error)) {
        te::log_error("Could not move the unreadable progress file " + path + " to " + target +
                      ": " + error);
        return false;
    }
    te::log_warning("Moved the unreadable progress file " + path + " to " + target);
    return true;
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
    if (te::file_exists(path)) {
        // Keep the file being replaced: a good one as the backup, a bad one set aside.
        const SaveFileRead current = read_save_file(path);
        if (current.ok) {
            std::string error;
            if (!te::copy_file(path, backup_path(path), &error)) {
                te::log_warning("Could not keep a backup of " + path + ": " + error);
            }
        } else if (!set_aside(path)) {
            te::log_error("Could not save progress to " + path +
                          ": the unreadable file there could not be moved aside");
            return;
        }
    }
    std::string error;
    if (!write_save_file(path, *SaveData::Instance, error)) {
        te::log_error("Could not save progress to " + path + ": " + error);
    }
}

void Velk_SaveLoad::LoadProgress() {
    const std::string path = GetSavePath();
    if (te::file_exists(path)) {
        const SaveFileRead main = read_save_file(path);
        if (main.ok) {
            SaveData::Instance = std::make_unique<SaveData>(main.data);
            te::log_info("Game Load Successful --> " + path);
            return;
        }
        te::log_error("Could not load progress from " + path + ": " + main.error);
        // The record in memory stays as it was; unless the bad file is out of the way,
        // writing anything now could destroy what is left of the player's progress.
        if (!set_aside(path)) {
            return;
        }

        const std::string backup = backup_path(path);
        if (te::file_exists(backup)) {
            const SaveFileRead saved = read_save_file(backup);
            if (saved.ok) {
                SaveData::Instance = std::make_unique<SaveData>(saved.data);
                te::log_info("Game Load Successful --> " + backup);
                te::log_warning("Progress restored from the backup " + backup);
                // Put the main file back, or the next start would find none and begin anew.
                SaveProgress();
                return;
            }
            te::log_error("Could not load progress from " + backup + ": " + saved.error);
            if (!set_aside(backup)) {
                return;
            }
        }
    }
    te::log_info("New Game Creation Successful --> " + path);
    SaveProgress();
}

void Velk_SaveLoad::DeleteProgress() {
    const std::string path = GetSavePath();
    // The backup goes too: after a reset, a fallback must not bring old progress back.
    for (const std::string& file : {path, backup_path(path)}) {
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
