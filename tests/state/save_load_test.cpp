#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "state/game_manager.h"
#include "state/save_data.h"
#include "state/save_file.h"
#include "state/save_load.h"
#include "support/engine_test.h"
#include "support/temp_folder.h"

using te::test::TempFolder;

namespace {

// Lowers the process's file-size limit for its lifetime.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
};

using Bytes = std::vector<std::uint8_t>;

SaveData record(int level, int coins = 0, bool remove_ads = false) {
    SaveData d;
    d.Level = level;
    d.Coins = coins;
    d.RemoveAds = remove_ads;
    return d;
}

// Made before the engine, which keeps its files there.
struct DataFolder {
    TempFolder dir_;
};

class SaveLoadTest : private DataFolder, public te::test::EngineTest {
  protected:
    SaveLoadTest() : EngineTest(in(dir_)) { path_ = Velk_SaveLoad::GetSavePath(engine()); }
    static te::EngineConfig in(const TempFolder& dir) {
        te::EngineConfig config;
        config.data_dir = dir.str();
        return config;
    }

    // A new start of the game: a new engine, with none of the progress the last one had.
    void new_run() { restart(in(dir_)); }

    const std::string& path() const { return path_; }
    std::filesystem::path dir_path() const { return dir_.path(); }
    static void put(const std::string& file, const Bytes& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    static Bytes get(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static bool exists(const std::string& file) { return std::filesystem::exists(file); }
    // The level held by a file, or -1 when it is not a readable progress file.
    static int level_in(const std::string& file) {
        const SaveFileRead r = read_save_file(file);
        return r.ok ? r.data.Level : -1;
    }
    std::vector<std::string> lines() { return log().lines(); }

    // The main menu's reset.
    void reset_progress() {
        SaveData::Instance(engine()).reset();
        Velk_SaveLoad::DeleteProgress(engine());
        SaveData::Instance(engine()) = std::make_unique<SaveData>();
        Velk_SaveLoad::LoadProgress(engine());
    }

  private:
    std::string path_;
};

TEST_F(SaveLoadTest, SavePathIsInTheDataFolder) {
    EXPECT_EQ(path(), (dir_path() / "SavedGame.gd").string());
}

TEST_F(SaveLoadTest, FirstStartWritesLevelOneAndLogs) {
    Velk_SaveLoad::InitializeProgress(engine());
    EXPECT_TRUE(GameManager::Instance(engine()).Initialized);
    ASSERT_TRUE(SaveData::Instance(engine()));
    EXPECT_EQ(SaveData::Instance(engine())->Level, 1);
    EXPECT_EQ(lines(), std::vector<std::string>{"New Game Creation Successful --> " + path()});
    EXPECT_EQ(get(path()), encode_save_data(SaveData{}));
}

TEST_F(SaveLoadTest, ExistingFileLoadsOncePerProcess) {
    put(path(), encode_save_data(record(5, 123, true)));
    Velk_SaveLoad::InitializeProgress(engine());
    ASSERT_TRUE(SaveData::Instance(engine()));
    EXPECT_EQ(SaveData::Instance(engine())->Level, 5);
    EXPECT_EQ(SaveData::Instance(engine())->Coins, 123);
    EXPECT_TRUE(SaveData::Instance(engine())->RemoveAds);
    EXPECT_EQ(lines(), std::vector<std::string>{"Game Load Successful --> " + path()});

    // Later scenes find Initialized set and neither read nor write.
    put(path(), encode_save_data(record(2)));
    Velk_SaveLoad::InitializeProgress(engine());
    EXPECT_EQ(SaveData::Instance(engine())->Level, 5);
    EXPECT_EQ(lines().size(), 1u);
}

TEST_F(SaveLoadTest, ResetLeavesLevelOneAndStaysInitialized) {
    put(path(), encode_save_data(record(6)));
    Velk_SaveLoad::InitializeProgress(engine());
    ASSERT_EQ(SaveData::Instance(engine())->Level, 6);
    SaveData::Instance(engine())->Level = 7;
    Velk_SaveLoad::SaveProgress(engine());  // leaves a backup holding 6
    ASSERT_EQ(level_in(path() + ".bak"), 6);
    log().clear();

    reset_progress();
    EXPECT_EQ(SaveData::Instance(engine())->Level, 1);
    EXPECT_EQ(level_in(path()), 1);
    EXPECT_TRUE(GameManager::Instance(engine()).Initialized);
    EXPECT_EQ(lines(), std::vector<std::string>{"New Game Creation Successful --> " + path()});
    // The backup went with the reset, so no later fallback can bring level 7 or 6 back.
    EXPECT_FALSE(exists(path() + ".bak"));
}

TEST_F(SaveLoadTest, SaveKeepsThePreviousGoodFileAsBackup) {
    SaveData::Instance(engine()) = std::make_unique<SaveData>(record(3));
    Velk_SaveLoad::SaveProgress(engine());
    EXPECT_FALSE(exists(path() + ".bak"));  // nothing was replaced
    SaveData::Instance(engine())->Level = 4;
    Velk_SaveLoad::SaveProgress(engine());
    EXPECT_EQ(level_in(path()), 4);
    EXPECT_EQ(level_in(path() + ".bak"), 3);
    EXPECT_FALSE(exists(path() + ".tmp"));
    EXPECT_TRUE(lines().empty());
}

TEST_F(SaveLoadTest, FailedSaveLogsAndKeepsGoing) {
    SaveData::Instance(engine()) = std::make_unique<SaveData>(record(2));
    Velk_SaveLoad::SaveProgress(engine());
    SaveData::Instance(engine())->Level = 3;
    Velk_SaveLoad::SaveProgress(engine());
    // A file-size limit below the record's size makes the write fail (as root, permissions
    // would not). Without SIGXFSZ ignored this would end the test process.
    SaveData::Instance(engine())->Level = 4;
    {
        FileSizeLimit limit(16);
        Velk_SaveLoad::SaveProgress(engine());
    }
    EXPECT_EQ(SaveData::Instance(engine())->Level,
              4);                             // the game goes on with the record in memory
    EXPECT_EQ(level_in(path()), 3);           // and the file is what it was
    EXPECT_EQ(level_in(path() + ".bak"), 2);  // and the backup too
    // The new file fails before anything is renamed: the backup is not touched either.
    const std::vector<te::LogEntry> entries = log().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, te::LogLevel::error);
    EXPECT_NE(entries[0].text.find("File too large"), std::string::npos) << entries[0].text;
    EXPECT_EQ(entries[0].text.rfind("Could not save progress to " + path() + ": ", 0), 0u)
        << entries[0].text;

    // No record at all (inside a reset): nothing is written, nothing is destroyed.
    SaveData::Instance(engine()).reset();
    log().clear();
    Velk_SaveLoad::SaveProgress(engine());
    EXPECT_EQ(level_in(path()), 3);
    EXPECT_EQ(lines(), std::vector<std::string>{"Could not save progress to " + path() +
                                                ": no progress record is loaded"});
}

// A progress file that is there but cannot be read is not a broken one: it is reported and kept
// where it is, and the game plays on without saving (from the backup when there is one), so
// the player's progress is never written over, not even once the file becomes readable.
TEST_F(SaveLoadTest, AnUnreadableFileIsKeptAndNothingIsSavedOverIt) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"a symlink loop", [](const std::string& p) { std::filesystem::create_symlink(p, p); },
         "Too many levels of symbolic links"},
    };
    if (::geteuid() != 0) {  // root reads whatever the permissions say
        cases.push_back({"no read permission",
                         [](const std::string& p) {
                             put(p, encode_save_data(record(7)));
                             ::chmod(p.c_str(), 0);
                         },
                         "Permission denied"});
    }
    for (const bool with_backup : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (with_backup ? ", with a backup" : ""));
            std::filesystem::remove_all(dir_path());
            std::filesystem::create_directories(dir_path());
            c.make(path());
            if (with_backup) put(path() + ".bak", encode_save_data(record(4)));
            new_run();
            log().clear();

            Velk_SaveLoad::InitializeProgress(engine());
            ASSERT_TRUE(SaveData::Instance(engine()));
            EXPECT_EQ(SaveData::Instance(engine())->Level, with_backup ? 4 : 1);
            SaveData::Instance(engine())->Level = 2;
            Velk_SaveLoad::SaveProgress(engine());
            Velk_SaveLoad::SaveProgress(engine());

            const std::vector<std::string> got = lines();
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got[0].rfind("Could not load progress from " + path() + ": ", 0), 0u)
                << got[0];
            EXPECT_NE(got[0].find(c.reason), std::string::npos) << got[0];
            const std::string off = "Progress is not saved: " + path() + " could not be read";
            EXPECT_EQ(std::count_if(got.begin(), got.end(),
                                    [&](const std::string& l) { return l.rfind(off, 0) == 0; }),
                      1);
            for (const std::string& line : got) {
                EXPECT_EQ(line.find("New Game Creation"), std::string::npos) << line;
                EXPECT_EQ(line.find("Moved the unreadable"), std::string::npos) << line;
            }
            EXPECT_FALSE(exists(path() + ".bad"));
            EXPECT_EQ(level_in(path() + ".bak"), with_backup ? 4 : -1);
            // Readable again in the same process: still not written over.
            ::chmod(path().c_str(), 0600);
            Velk_SaveLoad::SaveProgress(engine());
            EXPECT_TRUE(std::filesystem::is_symlink(path()) || level_in(path()) == 7);
        }
    }
}

// Files that exist but are no progress record, each with the reason the log must give.
struct BadFile {
    const char* what;
    Bytes bytes;
    const char* reason;
};

std::vector<BadFile> bad_files() {
    Bytes truncated = encode_save_data(record(5));
    truncated.resize(truncated.size() - 3);
    Bytes oversized = encode_save_data(record(5));
    oversized[22] = 0xff;  // the library name's length, now 0x7f + ('T' << 7)
    Bytes wrong_root = encode_save_data(record(5));
    const std::string name = "SaveData";
    auto at = std::search(wrong_root.begin(), wrong_root.end(), name.begin(), name.end());
    *at = 'X';
    return {
        {"empty", {}, "file ends inside SerializationHeader"},
        {"truncated", truncated, "file ends inside value of member Coins"},
        {"oversized length", oversized, "says 10879 bytes but only 127 are left"},
        {"wrong root", wrong_root, "root object is 'XaveData', not a SaveData"},
        {"text", {'{', '}', '\n'}, "not a serialized object stream"},
    };
}

TEST_F(SaveLoadTest, BadFileIsSetAsideAndBackupUsed) {
    for (const BadFile& bad : bad_files()) {
        SCOPED_TRACE(bad.what);
        std::filesystem::remove_all(dir_path());
        std::filesystem::create_directories(dir_path());
        put(path(), bad.bytes);
        put(path() + ".bak", encode_save_data(record(4, 9)));
        SaveData::Instance(engine()) = std::make_unique<SaveData>(record(1));
        log().clear();

        Velk_SaveLoad::LoadProgress(engine());
        ASSERT_TRUE(SaveData::Instance(engine()));
        EXPECT_EQ(SaveData::Instance(engine())->Level, 4);
        EXPECT_EQ(SaveData::Instance(engine())->Coins, 9);
        // The bad file is kept byte for byte; the main file is back, from the backup.
        EXPECT_EQ(get(path() + ".bad"), bad.bytes);
        EXPECT_EQ(level_in(path()), 4);
        EXPECT_EQ(level_in(path() + ".bak"), 4);

        const std::vector<std::string> got = lines();
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[0].rfind("Could not load progress from " + path() + ": ", 0), 0u) << got[0];
        EXPECT_NE(got[0].find(bad.reason), std::string::npos) << got[0];
        EXPECT_EQ(got[1],
                  "Moved the unreadable progress file " + path() + " to " + path() + ".bad");
        EXPECT_EQ(got[2], "Game Load Successful --> " + path() + ".bak");
        EXPECT_EQ(got[3], "Progress restored from the backup " + path() + ".bak");
    }
}

TEST_F(SaveLoadTest, BadFileWithoutBackupKeepsTheRecordInMemory) {
    const Bytes bad = bad_files()[1].bytes;
    put(path(), bad);
    SaveData::Instance(engine()) = std::make_unique<SaveData>(record(2, 5));

    Velk_SaveLoad::LoadProgress(engine());
    EXPECT_EQ(SaveData::Instance(engine())->Level, 2);
    EXPECT_EQ(SaveData::Instance(engine())->Coins, 5);
    EXPECT_EQ(get(path() + ".bad"), bad);
    EXPECT_EQ(level_in(path()), 2);  // a fresh file with the record in memory
    const std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], "New Game Creation Successful --> " + path());

    // A second bad file does not overwrite the first one set aside.
    const Bytes other_bad = {0x00, 0x01};
    put(path(), other_bad);
    Velk_SaveLoad::LoadProgress(engine());
    EXPECT_EQ(get(path() + ".bad"), bad);
    EXPECT_EQ(get(path() + ".bad.1"), other_bad);
}

TEST_F(SaveLoadTest, BadMainAndBadBackupStartFromTheDefaults) {
    put(path(), {0x01});
    put(path() + ".bak", {0x02});
    Velk_SaveLoad::InitializeProgress(engine());
    EXPECT_EQ(SaveData::Instance(engine())->Level, 1);
    EXPECT_TRUE(GameManager::Instance(engine()).Initialized);
    EXPECT_EQ(get(path() + ".bad"), Bytes{0x01});
    EXPECT_EQ(get(path() + ".bak.bad"), Bytes{0x02});
    EXPECT_EQ(level_in(path()), 1);
    EXPECT_EQ(lines().back(), "New Game Creation Successful --> " + path());
    const std::vector<te::LogEntry> entries = log().entries();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const te::LogEntry& e) { return e.level == te::LogLevel::error; }),
              2);
}

TEST_F(SaveLoadTest, BadFileThatCannotBeMovedIsNeverOverwritten) {
    // Every set-aside name taken by a folder: the rename fails.
    std::filesystem::create_directory(path() + ".bad");
    for (int i = 1; i < 10; ++i) {
        std::filesystem::create_directory(path() + ".bad." + std::to_string(i));
    }
    const Bytes bad = {0x00, 0x07};
    put(path(), bad);
    SaveData::Instance(engine()) = std::make_unique<SaveData>(record(3));

    Velk_SaveLoad::LoadProgress(engine());
    EXPECT_EQ(SaveData::Instance(engine())->Level, 3);
    EXPECT_EQ(get(path()), bad);
    Velk_SaveLoad::SaveProgress(engine());  // e.g. an unlock later in the session
    EXPECT_EQ(get(path()), bad);
    const std::vector<std::string> got = lines();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "Could not save progress to " + path() +
                              ": the unreadable file there could not be moved aside");
}

// Whatever is wrong with the main file, a readable backup is the progress: a restore that was
// killed after the bad file was moved aside, a folder or device where the file should be.
TEST_F(SaveLoadTest, BackupIsUsedWheneverTheMainFileIsUnusable) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make_main;
        const char* reason;  // in the load's error line; empty: no error line
        bool main_restored;
    };
    const std::vector<Case> cases = {
        {"missing (a restore killed half way)", [](const std::string&) {}, "", true},
        {"empty", [](const std::string& p) { put(p, {}); }, "file ends inside", true},
        {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); },
         "not a regular file (a directory)", false},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file (a FIFO)", false},
        {"a symlink to /dev/zero",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "not a regular file (a character device)", false},
        {"a dangling symlink",
         [](const std::string& p) { std::filesystem::create_symlink(p + ".nowhere", p); }, "",
         true},
        {"far too large", [](const std::string& p) { put(p, Bytes(kMaxSaveFileSize + 1, 0)); },
         "far larger than a progress file", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_path());
        std::filesystem::create_directories(dir_path());
        c.make_main(path());
        put(path() + ".bak", encode_save_data(record(9, 40)));
        new_run();
        log().clear();

        Velk_SaveLoad::InitializeProgress(engine());
        ASSERT_TRUE(SaveData::Instance(engine()));
        EXPECT_EQ(SaveData::Instance(engine())->Level, 9);
        EXPECT_EQ(SaveData::Instance(engine())->Coins, 40);
        EXPECT_EQ(level_in(path() + ".bak"), 9);
        EXPECT_EQ(level_in(path()), c.main_restored ? 9 : -1);
        const std::vector<std::string> got = lines();
        ASSERT_FALSE(got.empty());
        if (*c.reason) {
            EXPECT_EQ(got[0].rfind("Could not load progress from " + path() + ": ", 0), 0u)
                << got[0];
            EXPECT_NE(got[0].find(c.reason), std::string::npos) << got[0];
        }
        EXPECT_NE(std::find(got.begin(), got.end(), "Game Load Successful --> " + path() + ".bak"),
                  got.end());
        for (const std::string& line : got)
            EXPECT_EQ(line.find("New Game Creation Successful"), std::string::npos) << line;

        // Later saves never touch the backup's level 9 with less.
        SaveData::Instance(engine())->Level = 10;
        Velk_SaveLoad::SaveProgress(engine());
        EXPECT_EQ(level_in(path() + ".bak"), 9);
    }
}

TEST_F(SaveLoadTest, SavesIntoAFolderReportOncePerSession) {
    std::filesystem::create_directory(path());
    put(path() + ".bak", encode_save_data(record(5)));
    Velk_SaveLoad::InitializeProgress(engine());
    ASSERT_EQ(SaveData::Instance(engine())->Level, 5);
    for (int i = 0; i < 3; ++i) {
        SaveData::Instance(engine())->Level += 1;
        Velk_SaveLoad::SaveProgress(engine());
    }
    const std::vector<te::LogEntry> entries = log().entries();
    const std::string failure =
        "Could not save progress to " + path() + ": not a regular file (a directory)";
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [&](const te::LogEntry& e) {
                                return e.level == te::LogLevel::error && e.text == failure;
                            }),
              1);
    EXPECT_TRUE(std::filesystem::is_directory(path()));
    EXPECT_EQ(level_in(path() + ".bak"), 5);

    // Once the folder is gone, saving works again, and a later failure is news again.
    std::filesystem::remove(path());
    log().clear();
    Velk_SaveLoad::SaveProgress(engine());
    EXPECT_EQ(level_in(path()), 8);
    EXPECT_TRUE(lines().empty());
    std::filesystem::remove(path());
    std::filesystem::create_directory(path());
    Velk_SaveLoad::SaveProgress(engine());
    EXPECT_EQ(lines(), std::vector<std::string>{failure});
}

TEST_F(SaveLoadTest, FolderWithoutBackupKeepsTheRecordAndSaysWhy) {
    std::filesystem::create_directory(path());
    Velk_SaveLoad::InitializeProgress(engine());
    EXPECT_EQ(SaveData::Instance(engine())->Level, 1);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  "Could not load progress from " + path() + ": not a regular file (a directory)",
                  "Could not save progress to " + path() + ": not a regular file (a directory)"}));
}

// Symlinks planted beside the progress file are replaced, never written through.
TEST_F(SaveLoadTest, PlantedSymlinksAreNotFollowed) {
    for (const char* name : {".tmp", ".bak"}) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(dir_path());
        std::filesystem::create_directories(dir_path());
        const std::string victim = (dir_path() / "victim").string();
        put(victim, {'k', 'e', 'e', 'p'});
        std::filesystem::create_symlink(victim, path() + name);
        SaveData::Instance(engine()) = std::make_unique<SaveData>(record(3));
        Velk_SaveLoad::SaveProgress(engine());
        SaveData::Instance(engine())->Level = 4;
        Velk_SaveLoad::SaveProgress(engine());

        EXPECT_EQ(get(victim), (Bytes{'k', 'e', 'e', 'p'}));
        EXPECT_EQ(level_in(path()), 4);
        EXPECT_EQ(level_in(path() + ".bak"), 3);
        EXPECT_FALSE(std::filesystem::is_symlink(path() + ".bak"));
    }
}

TEST_F(SaveLoadTest, TemporariesLeftByAKilledSaveAreClearedAtLoad) {
    put(path(), encode_save_data(record(2)));
    put(path() + ".tmp.Ab12Cd", {1, 2});
    put(path() + ".bak.tmp.Zz99yY", {3});
    put(path() + ".tmp.keep-me", {4});  // not a name the writer makes
    Velk_SaveLoad::InitializeProgress(engine());
    EXPECT_EQ(SaveData::Instance(engine())->Level, 2);
    EXPECT_FALSE(exists(path() + ".tmp.Ab12Cd"));
    EXPECT_FALSE(exists(path() + ".bak.tmp.Zz99yY"));
    EXPECT_TRUE(exists(path() + ".tmp.keep-me"));
}

TEST_F(SaveLoadTest, UnlockRewritesOnlyWhenSaved) {
    Velk_SaveLoad::InitializeProgress(engine());
    // The unlock step: raise the level and save.
    SaveData::Instance(engine())->Level += 1;
    Velk_SaveLoad::SaveProgress(engine());
    EXPECT_EQ(level_in(path()), 2);
    // A new process reads it back.
    new_run();
    Velk_SaveLoad::InitializeProgress(engine());
    EXPECT_EQ(SaveData::Instance(engine())->Level, 2);
}

}  // namespace
