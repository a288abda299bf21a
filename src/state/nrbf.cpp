/*
 * Reads and writes a single flat object in the .NET binary serialization format. Reading is one
 * forward pass: stream header, library records, one root class record with its names, types and
 * values, then the end record. The parser decides what may come next and takes its bytes through a
 * reader whose first error sticks and becomes the message of the result. Libraries and strings are
 * remembered by id, because later parts of the stream refer back to them. Writing emits the same
 * layout, limited to bool and 32-bit integer members.
 */
#include "state/nrbf.h"

#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace nrbf {
namespace {

// Member kinds (BinaryTypeEnumeration).
enum class BinaryType : std::uint8_t {
    // These numbers are the bytes stored in the stream, so they cannot be renumbered.
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// Takes the raw byte rather than the enum, because the kind being reported in an error may lie
// outside BinaryType.
std::string_view binary_type_name(std::uint8_t type) {
    switch (type) {
        case 0:
            return "Primitive";
        case 1:
            return "String";
        case 2:
            return "Object";
        case 3:
            return "SystemClass";
        case 4:
            return "Class";
        case 5:
            return "ObjectArray";
        case 6:
            return "StringArray";
        case 7:
            return "PrimitiveArray";
        default:
            return "unknown";
    }
}

// The codes run from 1 to 18 with a gap at 4. Null and String count as known here, so both callers
// refuse those two separately: neither can stand as an inline value.
bool is_known_primitive(std::uint8_t type) {
    return type >= 1 && type <= 18 && type != 4;
}

// Bounds-checked reading over the input. Every read either succeeds completely or
// records the first error and leaves the reader failed; later reads then do nothing.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // The error text doubles as the failed flag. That works because fail_at puts a position in
    // front of each message, so a recorded error is not empty even if its message is.
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    std::size_t offset() const { return pos_; }
    // The position does not pass the end, since each advance is checked first; the unsigned
    // subtraction therefore cannot wrap.
    std::size_t remaining() const { return bytes_.size() - pos_; }

    // Records the error at the given offset (the start of what was being read).
    bool fail_at(std::size_t at, std::string message) {
        // Only the first error is kept, so the cause survives if something reports again while the
        // calls unwind.
        if (error_.empty()) {
            error_ = "at byte " + std::to_string(at) + ": " + std::move(message);
        }
        // The constant false lets a caller record the error and return in one statement.
        return false;
    }
    bool fail(std::string message) { return fail_at(pos_, std::move(message)); }

    bool need(std::size_t count, std::string_view what) {
        if (failed()) {
            return false;
        }
        // Compared with the bytes left instead of adding count to the position, a sum that could
        // overflow for a huge count.
        if (count > remaining()) {
            return fail("file ends inside " + std::string(what) + " (needs " +
                        std::to_string(count) + " bytes, " + std::to_string(remaining()) +
                        " left)");
        }
        return true;
    }

    bool u8(std::uint8_t& out, std::string_view what) {
        if (!need(1, what)) {
            return false;
        }
        out = bytes_[pos_++];
        return true;
    }

    // Puts the value together byte by byte, lowest first, so the result does not depend on the
    // byte order of the machine. The bytes 2C 01 00 00 give 0x2C + (0x01 << 8) = 300.
    template <typename T>
    bool little_endian(T& out, std::string_view what) {
        static_assert(std::is_integral_v<T>);
        if (!need(sizeof(T), what)) {
            return false;
        }
        // Collected in the unsigned type so that setting the top bit is well defined; the cast at
        // the end brings the sign back, and FF FF FF FF becomes -1 for a 32-bit signed T.
        std::make_unsigned_t<T> value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            value |= static_cast<std::make_unsigned_t<T>>(bytes_[pos_ + i]) << (8 * i);
        }
        pos_ += sizeof(T);
        out = static_cast<T>(value);
        return true;
    }

    bool i32(std::int32_t& out, std::string_view what) { return little_endian(out, what); }

    // A 7-bit-encoded byte count followed by that many bytes.
    bool string(std::string& out, std::string_view what) {
        if (failed()) {
            return false;
        }
        // Kept so that a bad length is reported at the start of its prefix, not at the byte where
        // the reading stopped.
        const std::size_t start = pos_;
        std::uint32_t length = 0;
        // Each byte carries seven bits, lowest group first, and its high bit says that another
        // byte follows. AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
        for (int i = 0;; ++i) {
            std::uint8_t byte = 0;
            if (!u8(byte, what)) {
                return false;
            }
            // The fifth byte can add only bits 28 to 30, which caps the length at 2147483647. The
            // limit also forces its high bit to be clear, so the loop ends here at the latest and
            // the shift stays below 32.
            if (i == 4 && byte > 0x07) {
                return fail_at(start, "length prefix of " + std::string(what) + " is too large");
            }
            length |= static_cast<std::uint32_t>(byte & 0x7f) << (7 * i);
            if ((byte & 0x80) == 0) {
                break;
            }
        }
        // Tested before the copy, so a false length neither reads past the input nor allocates for
        // bytes that do not exist.
        if (length > remaining()) {
            return fail_at(start, "length prefix of " + std::string(what) + " says " +
                                      std::to_string(length) + " bytes but only " +
                                      std::to_string(remaining()) + " are left");
        }
        out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        pos_ += length;
        return true;
    }

    bool raw(std::string& out, std::size_t count, std::string_view what) {
        if (!need(count, what)) {
            return false;
        }
        out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), count);
        pos_ += count;
        return true;
    }

    // Has no bounds check of its own: call it only after need(1, ...) has succeeded.
    std::uint8_t peek() const { return bytes_[pos_]; }

  private:
    // A view, not a copy; the input has to stay alive and unchanged while the reader is in use.
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::string error_;
};

// Remembered until a class record names the library by its id.
struct Library {
    std::int32_t id;
    std::string name;
};

// A string together with the object id it was defined under, kept so that a later MemberReference
// can find it.
struct StringObject {
    std::int32_t id;
    Text value;
};

// Holds the state of one pass over one input; nothing rewinds it, so each message needs a new
// parser. The methods return false once an error is recorded in the reader, and a caller only has
// to pass that false on.
class MessageParser {
  public:
    explicit MessageParser(std::span<const std::uint8_t> bytes) : in_(bytes) {}

    ReadResult run() {
        ReadResult result;
        if (parse(result.root)) {
            result.ok = true;
        } else {
            result.error = in_.error();
            // Drops whatever was filled in before the error, so a failed result does not expose
            // half-read members.
            result.root = ClassObject{};
        }
        return result;
    }

  private:
    bool parse(ClassObject& root) {
        if (!header()) {
            return false;
        }
        // Goes round again only after a library record. A class record leaves the switch and then
        // meets the break at the bottom of the loop.
        for (;;) {
            // Taken before the type byte is read, so that errors point at the start of the record.
            const std::size_t at = in_.offset();
            std::uint8_t type = 0;
            if (!in_.u8(type, "record type")) {
                return false;
            }
            switch (static_cast<RecordType>(type)) {
                case RecordType::BinaryLibrary:
                    if (!library()) {
                        return false;
                    }
                    // Continues the outer loop, since a switch has no continue of its own; a break
                    // here would end the search for the root object.
                    continue;
                case RecordType::ClassWithMembersAndTypes:
                    if (!class_record(root, at, /*system=*/false, /*typed=*/true)) {
                        return false;
                    }
                    break;
                case RecordType::SystemClassWithMembersAndTypes:
                    if (!class_record(root, at, /*system=*/true, /*typed=*/true)) {
                        return false;
                    }
                    break;
                // The two forms without types carry no member kinds, so each value has to describe
                // itself.
                case RecordType::ClassWithMembers:
                    if (!class_record(root, at, /*system=*/false, /*typed=*/false)) {
                        return false;
                    }
                    break;
                case RecordType::SystemClassWithMembers:
                    if (!class_record(root, at, /*system=*/true, /*typed=*/false)) {
                        return false;
                    }
                    break;
                default:
                    return unexpected_record(at, type, "where the root object should start");
            }
            break;
        }
        const std::size_t at = in_.offset();
        std::uint8_t type = 0;
        if (!in_.u8(type, "MessageEnd record")) {
            return false;
        }
        // The end record must come straight after the root, so a second object or a trailing array
        // record is refused.
        if (type != static_cast<std::uint8_t>(RecordType::MessageEnd)) {
            return unexpected_record(at, type, "after the root object (expected MessageEnd)");
        }
        return true;
    }

    // Tells a record the format defines but this parser does not take from a number with no name
    // at all. Type 7 is reported as BinaryArray, not supported; type 18 as an unknown record type.
    bool unexpected_record(std::size_t at, std::uint8_t type, std::string_view where) {
        const std::string_view name = record_type_name(type);
        if (name == "unknown") {
            return in_.fail_at(
                at, "unknown record type " + std::to_string(type) + " " + std::string(where));
        }
        return in_.fail_at(at, "record " + std::string(name) + " (type " + std::to_string(type) +
                                   ") is not supported " + std::string(where));
    }

    bool header() {
        std::uint8_t type = 0;
        if (!in_.u8(type, "SerializationHeader record")) {
            return false;
        }
        if (type != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader)) {
            // The header is the first thing read, so its type byte is at offset 0 and its fields
            // start at offset 1, the two fixed positions used in this method.
            return in_.fail_at(0, "not a serialized object stream (first record type is " +
                                      std::to_string(type) + ", expected 0)");
        }
        std::int32_t header_id = 0;
        std::int32_t major = 0;
        std::int32_t minor = 0;
        // The root id is kept for the checks on the class record and on string ids. The header id
        // is read only to move past it.
        if (!in_.i32(root_id_, "SerializationHeader") ||
            !in_.i32(header_id, "SerializationHeader") || !in_.i32(major, "SerializationHeader") ||
            !in_.i32(minor, "SerializationHeader")) {
            return false;
        }
        if (major != 1 || minor != 0) {
            return in_.fail_at(1, "unsupported format version " + std::to_string(major) + "." +
                                      std::to_string(minor) + " (expected 1.0)");
        }
        return true;
    }

    bool library() {
        // The record type byte is already consumed, so this is the position of the id.
        const std::size_t at = in_.offset();
        Library lib{};
        if (!in_.i32(lib.id, "BinaryLibrary") || !in_.string(lib.name, "library name")) {
            return false;
        }
        // Ids have to be unique, or a class record naming one could mean two libraries.
        for (const Library& known : libraries_) {
            if (known.id == lib.id) {
                return in_.fail_at(at, "library id " + std::to_string(lib.id) + " defined twice");
            }
        }
        libraries_.push_back(std::move(lib));
        return true;
    }

    // Reads the fields in stream order: id, name, member count, all names, then kinds and
    // primitive codes if typed, then the library id unless it is a system class, and last the
    // values. Nothing marks where one part ends, so a changed order or a skipped field would
    // misread all that follows.
    bool class_record(ClassObject& root, std::size_t at, bool system, bool typed) {
        std::int32_t member_count = 0;
        if (!in_.i32(root.object_id, "class record") ||
            !in_.string(root.class_name, "class name") || !in_.i32(member_count, "class record")) {
            return false;
        }
        // The root has to be the first object in the stream; one with another id is not skipped in
        // search of it.
        if (root.object_id != root_id_) {
            return in_.fail_at(at, "first object has id " + std::to_string(root.object_id) +
                                       " but the header names root id " + std::to_string(root_id_));
        }
        // Every member takes at least one byte for its name, so a count larger than the
        // bytes left is a lie; checking it first keeps the allocation bounded by the file.
        if (member_count > kMaxMembers) {
            return in_.fail_at(at, "class " + root.class_name + " claims " +
                                       std::to_string(member_count) + " members, more than the " +
                                       std::to_string(kMaxMembers) + " a record may have");
        }
        // A negative count is ruled out before the cast, so the size used below is the number the
        // file states.
        if (member_count < 0 || static_cast<std::size_t>(member_count) > in_.remaining()) {
            return in_.fail_at(at, "class " + root.class_name + " claims " +
                                       std::to_string(member_count) + " members but only " +
                                       std::to_string(in_.remaining()) + " bytes are left");
        }
        // Grown name by name, so a count the file cannot back is caught before it costs.
        const auto count = static_cast<std::size_t>(member_count);
        for (std::size_t i = 0; i < count; ++i) {
            Member member;
            if (!in_.string(member.name, "member name")) {
                return false;
            }
            root.members.push_back(std::move(member));
        }

        // Object is the starting kind so that a record without types reads each member as a value
        // record, the form that names its own type.
        std::vector<std::uint8_t> binary_types(count,
                                               static_cast<std::uint8_t>(BinaryType::Object));
        // Stays 0 for members that are not primitive; the value loop looks at it only for those
        // that are.
        std::vector<std::uint8_t> primitive_types(count, 0);
        if (typed) {
            // The kinds of all members come first and their primitive codes follow as a separate
            // run, hence two loops. Kinds 0, 1, 0 are followed by just two codes, for the first
            // and third member.
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t type_at = in_.offset();
                if (!in_.u8(binary_types[i], "member type")) {
                    return false;
                }
                switch (static_cast<BinaryType>(binary_types[i])) {
                    case BinaryType::Primitive:
                    case BinaryType::String:
                    case BinaryType::Object:
                        break;
                    // The refused kinds have to stop the read here: the format stores further type
                    // details for them which the next loop does not read.
                    default:
                        return in_.fail_at(
                            type_at, "member " + root.members[i].name + " is of kind " +
                                         std::string(binary_type_name(binary_types[i])) + " (" +
                                         std::to_string(binary_types[i]) +
                                         "); only primitive, string and object members are read");
                }
            }
            for (std::size_t i = 0; i < count; ++i) {
                if (binary_types[i] != static_cast<std::uint8_t>(BinaryType::Primitive)) {
                    continue;
                }
                const std::size_t info_at = in_.offset();
                if (!in_.u8(primitive_types[i], "member primitive type")) {
                    return false;
                }
                const std::uint8_t p = primitive_types[i];
                if (!is_known_primitive(p) || p == static_cast<std::uint8_t>(PrimitiveType::Null) ||
                    p == static_cast<std::uint8_t>(PrimitiveType::String)) {
                    return in_.fail_at(info_at, "member " + root.members[i].name +
                                                    " has invalid primitive type " +
                                                    std::to_string(p));
                }
            }
        }
        // A system class record has no library id field; reading one would swallow the first four
        // bytes of the values.
        if (!system) {
            const std::size_t lib_at = in_.offset();
            std::int32_t library_id = 0;
            if (!in_.i32(library_id, "class library id")) {
                return false;
            }
            const Library* lib = nullptr;
            // The loop need not stop at a match, because library() lets no id in twice.
            for (const Library& known : libraries_) {
                if (known.id == library_id) {
                    lib = &known;
                }
            }
            // The library must have been defined earlier in the stream; there is no second look
            // once later records are read.
            if (lib == nullptr) {
                return in_.fail_at(lib_at, "class " + root.class_name + " names library id " +
                                               std::to_string(library_id) +
                                               ", which no BinaryLibrary record defined");
            }
            root.library_name = lib->name;
        }

        // Values carry no names and come in the order the names were listed, so the index alone
        // ties a name, its kind and its value together.
        for (std::size_t i = 0; i < count; ++i) {
            Member& member = root.members[i];
            switch (static_cast<BinaryType>(binary_types[i])) {
                // Written inline: the value bytes follow directly, with no record type in front of
                // them.
                case BinaryType::Primitive:
                    if (!primitive(static_cast<PrimitiveType>(primitive_types[i]), member.value,
                                   member.name)) {
                        return false;
                    }
                    break;
                case BinaryType::String:
                    if (!value_record(member, /*strings_only=*/true)) {
                        return false;
                    }
                    break;
                // Only Object gets here, since the type loop has already refused the remaining
                // kinds.
                default:
                    if (!value_record(member, /*strings_only=*/false)) {
                        return false;
                    }
                    break;
            }
        }
        return true;
    }

    // A member value written as its own record: a string, a boxed primitive, null, or a
    // reference to a string read earlier.
    bool value_record(Member& member, bool strings_only) {
        const std::size_t at = in_.offset();
        std::uint8_t type = 0;
        if (!in_.u8(type, "member value record")) {
            return false;
        }
        switch (static_cast<RecordType>(type)) {
            case RecordType::BinaryObjectString: {
                StringObject str{};
                std::string value;
                if (!in_.i32(str.id, "BinaryObjectString") || !in_.string(value, "string value")) {
                    return false;
                }
                str.value = std::make_shared<const std::string>(std::move(value));
                // An id may define only one string, so that a reference to it has a single
                // possible target.
                for (const StringObject& known : strings_) {
                    if (known.id == str.id) {
                        return in_.fail_at(at,
                                           "object id " + std::to_string(str.id) + " used twice");
                    }
                }
                // The root object shares the id space with strings but is not in their table, so
                // it needs its own test.
                if (str.id == root_id_) {
                    return in_.fail_at(
                        at, "string reuses the root object id " + std::to_string(str.id));
                }
                member.value.type = PrimitiveType::String;
                // Copied before the move below, which leaves str without its text.
                member.value.data = str.value;
                strings_.push_back(std::move(str));
                return true;
            }
            // Null has no body to read. The member stays in the list with type Null, so it can
            // still be told apart from one that is absent.
            case RecordType::ObjectNull:
                member.value.type = PrimitiveType::Null;
                member.value.data = std::monostate{};
                return true;
            case RecordType::MemberReference: {
                std::int32_t id = 0;
                if (!in_.i32(id, "MemberReference")) {
                    return false;
                }
                // Only strings already read can be found, so a reference to the root object or to
                // a string further on is an error.
                for (const StringObject& known : strings_) {
                    if (known.id == id) {
                        member.value.type = PrimitiveType::String;
                        member.value.data = known.value;
                        return true;
                    }
                }
                return in_.fail_at(at, "member " + member.name + " refers to object id " +
                                           std::to_string(id) +
                                           ", which is not a string read before it");
            }
            case RecordType::MemberPrimitiveTyped: {
                // A boxed primitive cannot fill a member declared as a string; leaving the switch
                // leads to the shared error at the end.
                if (strings_only) {
                    break;
                }
                const std::size_t type_at = in_.offset();
                std::uint8_t p = 0;
                if (!in_.u8(p, "MemberPrimitiveTyped")) {
                    return false;
                }
                // The code inside the box passes the same test as a declared member type, so
                // primitive() gets only types it can read.
                if (!is_known_primitive(p) || p == static_cast<std::uint8_t>(PrimitiveType::Null) ||
                    p == static_cast<std::uint8_t>(PrimitiveType::String)) {
                    return in_.fail_at(type_at, "member " + member.name +
                                                    " has invalid primitive type " +
                                                    std::to_string(p));
                }
                return primitive(static_cast<PrimitiveType>(p), member.value, member.name);
            }
            default:
                break;
        }
        // Reached by record types without a case above and by a boxed primitive in a string
        // member.
        const std::string_view name = record_type_name(type);
        if (name == "unknown") {
            return in_.fail_at(at, "unknown record type " + std::to_string(type) +
                                       " as the value of member " + member.name);
        }
        return in_.fail_at(at, "record " + std::string(name) + " (type " + std::to_string(type) +
                                   ") is not supported as the value of " +
                                   (strings_only ? "string member " : "member ") + member.name);
    }

    // Reads the bytes the type calls for and widens them to a few stored forms: signed and
    // unsigned 64-bit integers, double, bool and text. The original type goes into out.type, as
    // the widened data no longer shows it. It is set before the read, which does no harm on
    // failure because run() then discards the whole root.
    bool primitive(PrimitiveType type, Value& out, const std::string& member) {
        out.type = type;
        const std::string what = "value of member " + member;
        switch (type) {
            case PrimitiveType::Boolean: {
                std::uint8_t b = 0;
                if (!in_.u8(b, what)) {
                    return false;
                }
                // Any byte other than 0 counts as true.
                out.data = b != 0;
                return true;
            }
            case PrimitiveType::Byte:
                return unsigned_int<std::uint8_t>(out, what);
            case PrimitiveType::UInt16:
                return unsigned_int<std::uint16_t>(out, what);
            case PrimitiveType::UInt32:
                return unsigned_int<std::uint32_t>(out, what);
            case PrimitiveType::UInt64:
            // Kept as the raw 64 bits, without separating the ticks from the kind bits.
            case PrimitiveType::DateTime:
                return unsigned_int<std::uint64_t>(out, what);
            case PrimitiveType::SByte:
                return signed_int<std::int8_t>(out, what);
            case PrimitiveType::Int16:
                return signed_int<std::int16_t>(out, what);
            case PrimitiveType::Int32:
                return signed_int<std::int32_t>(out, what);
            case PrimitiveType::Int64:
            // Signed, unlike DateTime, because a time span can be negative.
            case PrimitiveType::TimeSpan:
                return signed_int<std::int64_t>(out, what);
            // The bits are read as an integer and reinterpreted, which keeps byte order handling
            // in one place. Widening to double is exact: 0x3FC00000 is 1.5 before and after.
            case PrimitiveType::Single: {
                std::uint32_t bits = 0;
                if (!in_.little_endian(bits, what)) {
                    return false;
                }
                out.data = static_cast<double>(std::bit_cast<float>(bits));
                return true;
            }
            case PrimitiveType::Double: {
                std::uint64_t bits = 0;
                if (!in_.little_endian(bits, what)) {
                    return false;
                }
                out.data = std::bit_cast<double>(bits);
                return true;
            }
            case PrimitiveType::Char: {
                // One character in UTF-8: the lead byte gives its length.
                if (!in_.need(1, what)) {
                    return false;
                }
                // Only looked at, not consumed, because raw() below takes the whole character
                // including this byte.
                const std::uint8_t lead = in_.peek();
                std::size_t length = 0;
                // The masks test the leading bits from the shortest form to the longest. E2 fails
                // the first two tests, then E2 & F0 = E0 matches, so three bytes are read.
                if (lead < 0x80) {
                    length = 1;
                } else if ((lead & 0xe0) == 0xc0) {
                    length = 2;
                } else if ((lead & 0xf0) == 0xe0) {
                    length = 3;
                } else if ((lead & 0xf8) == 0xf0) {
                    length = 4;
                } else {
                    // A byte such as 82, which can only continue a character, ends up here. The
                    // position has not moved, so the error points at that byte.
                    return in_.fail("invalid UTF-8 lead byte in " + what);
                }
                std::string text;
                if (!in_.raw(text, length, what)) {
                    return false;
                }
                out.data = std::make_shared<const std::string>(std::move(text));
                return true;
            }
            // The stream stores a decimal as text, and it is kept that way so that no digits are
            // lost to rounding.
            case PrimitiveType::Decimal: {
                std::string text;
                if (!in_.string(text, what)) {
                    return false;
                }
                out.data = std::make_shared<const std::string>(std::move(text));
                return true;
            }
            default:
                break;
        }
        // Null, String and undefined codes end here. Both callers filter them out beforehand, so
        // this guards against a new caller that does not.
        return in_.fail("member " + member + " has invalid primitive type " +
                        std::to_string(static_cast<int>(type)));
    }

    // T sets how many bytes are consumed, while the stored form is the same for all of them: a
    // UInt16 of FF FF takes two bytes and is stored as the 64-bit value 65535.
    template <typename T>
    bool unsigned_int(Value& out, const std::string& what) {
        T v = 0;
        if (!in_.little_endian(v, what)) {
            return false;
        }
        out.data = static_cast<std::uint64_t>(v);
        return true;
    }

    // The cast extends the sign, so an SByte of FF is stored as -1 and not as 255.
    template <typename T>
    bool signed_int(Value& out, const std::string& what) {
        T v = 0;
        if (!in_.little_endian(v, what)) {
            return false;
        }
        out.data = static_cast<std::int64_t>(v);
        return true;
    }

    // All methods advance this one reader, so the order of their calls is the order of the bytes.
    Reader in_;
    // Set by header(), which therefore has to run before any class record or string is checked
    // against it.
    std::int32_t root_id_ = 0;
    std::vector<Library> libraries_;
    // Strings defined so far, the only place a MemberReference is looked up.
    std::vector<StringObject> strings_;
};

// The counterpart of Reader: it appends in the encodings that Reader decodes and has no error
// state.
class Writer {
  public:
    void u8(std::uint8_t v) { out_.push_back(v); }
    void i32(std::int32_t v) {
        // Shifting the unsigned form writes the two's complement bytes, lowest first, so -1
        // becomes FF FF FF FF.
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) {
            out_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        }
    }
    void string(std::string_view s) {
        auto length = static_cast<std::uint32_t>(s.size());
        // The test comes last so that an empty string still writes its single 0 length byte. For
        // 300 the first byte is 300 & 0x7f = 0x2C with the high bit added, AC; the 2 that remains
        // is written as 02.
        do {
            std::uint8_t byte = length & 0x7f;
            length >>= 7;
            if (length != 0) {
                byte |= 0x80;
            }
            out_.push_back(byte);
        } while (length != 0);
        out_.insert(out_.end(), s.begin(), s.end());
    }
    // Moves the buffer out, so it belongs at the very end of the writing.
    std::vector<std::uint8_t> take() { return std::move(out_); }

  private:
    std::vector<std::uint8_t> out_;
};

}  // namespace

// Matches the exact name, upper and lower case included, and returns the first hit if a name
// occurs twice, or null if it is absent. The pointer leads into members and is no longer valid
// once that list is changed or destroyed.
const Member* ClassObject::find(std::string_view member_name) const {
    for (const Member& m : members) {
        if (m.name == member_name) {
            return &m;
        }
    }
    return nullptr;
}

// The parser lives only for this call. Names and texts are copied out of the input, so the bytes
// are not needed afterwards.
ReadResult read_message(std::span<const std::uint8_t> bytes) {
    return MessageParser(bytes).run();
}

// Writes the fields in the order class_record() reads them, so a change to the layout has to be
// made in both. With no members the loops write nothing and the record holds just its name, a
// count of 0 and the library id.
std::vector<std::uint8_t> write_message(std::string_view library_name, std::string_view class_name,
                                        std::span<const WriteMember> members) {
    // Goes into both the header and the class record, because the reader rejects a root whose id
    // differs from the one the header names.
    constexpr std::int32_t kRootId = 1;
    constexpr std::int32_t kLibraryId = 2;
    Writer w;
    w.u8(static_cast<std::uint8_t>(RecordType::SerializedStreamHeader));
    w.i32(kRootId);
    w.i32(-1);  // header id
    w.i32(1);   // major version
    w.i32(0);   // minor version

    // Has to come before the class record, which refers to this library by its id.
    w.u8(static_cast<std::uint8_t>(RecordType::BinaryLibrary));
    w.i32(kLibraryId);
    w.string(library_name);

    w.u8(static_cast<std::uint8_t>(RecordType::ClassWithMembersAndTypes));
    w.i32(kRootId);
    w.string(class_name);
    w.i32(static_cast<std::int32_t>(members.size()));
    for (const WriteMember& m : members) {
        w.string(m.name);
    }
    // Kinds, primitive codes and values are three separate runs over all members, not one group
    // per member.
    for (std::size_t i = 0; i < members.size(); ++i) {
        w.u8(static_cast<std::uint8_t>(BinaryType::Primitive));
    }
    for (const WriteMember& m : members) {
        // This choice has to match the one in the value loop below: a reader takes one byte for a
        // Boolean and four for an Int32, so a mismatch would shift all later values.
        w.u8(static_cast<std::uint8_t>(
            std::holds_alternative<bool>(m.value) ? PrimitiveType::Boolean : PrimitiveType::Int32));
    }
    // The library id stands between the type information and the first value.
    w.i32(kLibraryId);
    for (const WriteMember& m : members) {
        if (const bool* b = std::get_if<bool>(&m.value)) {
            w.u8(*b ? 1 : 0);
        } else {
            w.i32(std::get<std::int32_t>(m.value));
        }
    }

    w.u8(static_cast<std::uint8_t>(RecordType::MessageEnd));
    return w.take();
}

// The numbers 18 to 20 have no name, like those above 22. The parser compares the result with the
// word "unknown" to choose its error message, so that word must stay the same in both places.
std::string_view record_type_name(std::uint8_t record_type) {
    switch (record_type) {
        case 0:
            return "SerializationHeader";
        case 1:
            return "ClassWithId";
        case 2:
            return "SystemClassWithMembers";
        case 3:
            return "ClassWithMembers";
        case 4:
            return "SystemClassWithMembersAndTypes";
        case 5:
            return "ClassWithMembersAndTypes";
        case 6:
            return "BinaryObjectString";
        case 7:
            return "BinaryArray";
        case 8:
            return "MemberPrimitiveTyped";
        case 9:
            return "MemberReference";
        case 10:
            return "ObjectNull";
        case 11:
            return "MessageEnd";
        case 12:
            return "BinaryLibrary";
        case 13:
            return "ObjectNullMultiple256";
        case 14:
            return "ObjectNullMultiple";
        case 15:
            return "ArraySinglePrimitive";
        case 16:
            return "ArraySingleObject";
        case 17:
            return "ArraySingleString";
        case 21:
            return "MethodCall";
        case 22:
            return "MethodReturn";
        default:
            return "unknown";
    }
}

// There is no default case, which lets a compiler warn when a new enumerator is not listed. The
// return after the switch covers a number cast to the enum that matches none of them.
std::string_view primitive_type_name(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean:
            return "Boolean";
        case PrimitiveType::Byte:
            return "Byte";
        case PrimitiveType::Char:
            return "Char";
        case PrimitiveType::Decimal:
            return "Decimal";
        case PrimitiveType::Double:
            return "Double";
        case PrimitiveType::Int16:
            return "Int16";
        case PrimitiveType::Int32:
            return "Int32";
        case PrimitiveType::Int64:
            return "Int64";
        case PrimitiveType::SByte:
            return "SByte";
        case PrimitiveType::Single:
            return "Single";
        case PrimitiveType::TimeSpan:
            return "TimeSpan";
        case PrimitiveType::DateTime:
            return "DateTime";
        case PrimitiveType::UInt16:
            return "UInt16";
        case PrimitiveType::UInt32:
            return "UInt32";
        case PrimitiveType::UInt64:
            return "UInt64";
        case PrimitiveType::Null:
            return "Null";
        case PrimitiveType::String:
            return "String";
    }
    return "unknown";
}

}  // namespace nrbf
