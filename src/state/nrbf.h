// A small MS-NRBF (.NET remoting binary format) codec for messages that hold one flat
// object: primitive and string members, no nested objects or arrays. That is all a
// progress file holds. The reader is written for files that may be broken or hostile:
// every length is checked against the bytes that are left, nothing is allocated beyond
// what the input can hold, and anything it does not understand is refused with a reason.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nrbf {

// PrimitiveTypeEnumeration of the format.
enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

// RecordTypeEnumeration of the format.
enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

// Text read from a message. Shared, so that every member reference to one string object
// holds that object rather than a copy of it: what a message costs stays in proportion to
// its size.
using Text = std::shared_ptr<const std::string>;

// A member value as read. Integers of every width are widened; `type` keeps the width
// the file declared so a caller can insist on the exact type it expects. Decimal is kept
// as its text; Char as its UTF-8 bytes.
struct Value {
    PrimitiveType type = PrimitiveType::Null;
    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, Text> data;

    // The text of a string, Decimal or Char value, or nullptr.
    const std::string* text() const {
        const Text* t = std::get_if<Text>(&data);
        return t ? t->get() : nullptr;
    }
};

// More members than this is no record this reader is meant for; refusing them keeps a
// hostile member list from costing time and memory out of all proportion.
inline constexpr std::int32_t kMaxMembers = 256;

struct Member {
    std::string name;
    Value value;
};

// The root object of a message.
struct ClassObject {
    std::string class_name;
    std::string library_name;  // empty for a system class
    std::int32_t object_id = 0;
    std::vector<Member> members;

    // The first member of that name, or nullptr.
    const Member* find(std::string_view member_name) const;
};

struct ReadResult {
    bool ok = false;
    std::string error;  // why the message was refused, when !ok
    ClassObject root;
};

// Reads one message whose root is a single flat class object. Bytes after MessageEnd
// are ignored, as a stream reader of this format would leave them unread.
ReadResult read_message(std::span<const std::uint8_t> bytes);

// A member to write: the writer only needs Boolean and Int32 members.
struct WriteMember {
    std::string name;
    std::variant<bool, std::int32_t> value;
};

// Writes header, one BinaryLibrary (id 2), one ClassWithMembersAndTypes (object id 1,
// every member a primitive) and MessageEnd.
std::vector<std::uint8_t> write_message(std::string_view library_name, std::string_view class_name,
                                        std::span<const WriteMember> members);

// Name of a record type for error messages ("BinaryArray"), or "unknown".
std::string_view record_type_name(std::uint8_t record_type);
// Name of a primitive type for error messages ("Int32"), or "unknown".
std::string_view primitive_type_name(PrimitiveType type);

}  // namespace nrbf
