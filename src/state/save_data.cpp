/*
 * Turns a progress record into a one-object binary message and back, and gives access to the slot
 * where an engine keeps its record. Encoding lists three members and leaves the framing to
 * nrbf::write_message. Decoding runs the other way: nrbf::read_message checks the bytes, then the
 * class name is compared, then each known member is looked up by name and its type checked before
 * its value is taken.
 */
#include "state/save_data.h"

#include <array>

#include "platform/core/engine.h"
#include "state/nrbf.h"

namespace {
// Where an engine keeps its progress record.
struct CurrentProgress {
    std::unique_ptr<SaveData> record;
};
}  // namespace

// Returns the owning pointer by reference, so a caller can install or replace the record through
// it; test it for null before use.
std::unique_ptr<SaveData>& SaveData::Instance(te::Engine& engine) {
    return engine.state<CurrentProgress>().record;
}

std::vector<std::uint8_t> encode_save_data(const SaveData& data) {
    // These names must match the ones decode_save_data looks up: a name it does not find is no
    // error, and the field would silently keep its default.
    const std::array<nrbf::WriteMember, 3> members{{
        {"RemoveAds", data.RemoveAds},
        {"Level", std::int32_t{data.Level}},
        {"Coins", std::int32_t{data.Coins}},
    }};
    return nrbf::write_message(kSaveLibraryName, kSaveClassName, members);
}

namespace {

bool expect_type(const nrbf::Member& member, nrbf::PrimitiveType wanted, std::string& error) {
    if (member.value.type == wanted) {
        return true;
    }
    error = "member " + member.name + " is " +
            std::string(nrbf::primitive_type_name(member.value.type)) + ", expected " +
            std::string(nrbf::primitive_type_name(wanted));
    return false;
}

}  // namespace

SaveDecodeResult decode_save_data(std::span<const std::uint8_t> bytes) {
    SaveDecodeResult result;
    nrbf::ReadResult message = nrbf::read_message(bytes);
    if (!message.ok) {
        result.error = std::move(message.error);
        return result;
    }
    const nrbf::ClassObject& root = message.root;
    if (root.class_name != kSaveClassName) {
        result.error = "root object is '" + root.class_name + "', not a SaveData";
        return result;
    }
    SaveData data;
    if (const nrbf::Member* m = root.find("RemoveAds")) {
        if (!expect_type(*m, nrbf::PrimitiveType::Boolean, result.error)) {
            return result;
        }
        data.RemoveAds = std::get<bool>(m->value.data);
    }
    if (const nrbf::Member* m = root.find("Level")) {
        if (!expect_type(*m, nrbf::PrimitiveType::Int32, result.error)) {
            return result;
        }
        // The reader widens integers, so an Int32 member is held as std::int64_t. The type check
        // above comes first so that the value fits an int again.
        data.Level = static_cast<int>(std::get<std::int64_t>(m->value.data));
    }
    if (const nrbf::Member* m = root.find("Coins")) {
        if (!expect_type(*m, nrbf::PrimitiveType::Int32, result.error)) {
            return result;
        }
        data.Coins = static_cast<int>(std::get<std::int64_t>(m->value.data));
    }
    result.ok = true;
    // Copied only after every check has passed, so a refused message leaves the defaults in
    // result.data.
    result.data = data;
    return result;
}
