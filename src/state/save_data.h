// The player's progress record and its on-disk form (one binary-formatted object).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace te {
class Engine;
}

class SaveData {
  public:
    bool RemoveAds = false;
    int Level = 1;
    int Coins = 0;

    // The engine's current progress; empty until progress initialisation, and gone with the
    // engine.
    static std::unique_ptr<SaveData>& Instance(te::Engine& engine);
};

// Written in the BinaryLibrary record of every progress file we write. Never change it:
// it is part of the file format our players already have on their phones.
inline constexpr std::string_view kSaveLibraryName =
    "TycoonExpress, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

inline constexpr std::string_view kSaveClassName = "SaveData";

std::vector<std::uint8_t> encode_save_data(const SaveData& data);

struct SaveDecodeResult {
    bool ok = false;
    std::string error;  // why the bytes are not a progress record, when !ok
    SaveData data;
};

// Accepts a message from any writer: any library name, members in any order, unknown
// primitive or string members skipped, missing members left at their defaults. The root
// object must be a SaveData whose known members have their declared types.
SaveDecodeResult decode_save_data(std::span<const std::uint8_t> bytes);
