/*
 * Checks the binary format of the progress record, from exact output bytes to broken input.
 * Expected messages come from ByteBuilder, a literal byte list or a fixture file instead of the
 * encoder, because a mistake shared by encoder and decoder would survive a plain round trip. A
 * message runs from the header through an optional library record to the root class with its
 * member names, types and values, and then an end marker. decode_save_data picks the progress
 * fields out of it, while nrbf::read_message exposes all members and is used where those matter.
 * Refused input must give ok == false and a reason.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "byte_builder.h"
#include "state/nrbf.h"
#include "state/save_data.h"
#include "state/save_file.h"

namespace {

std::vector<std::uint8_t> fixture_bytes() {
    // The folder comes from the build. A file that cannot be opened gives an empty vector rather
    // than an error, so callers assert that it is not empty. Binary mode keeps newline bytes from
    // being translated.
    std::ifstream in(std::string(TE_STATE_TEST_DATA) + "/independent-default.gd", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The progress record as laid out byte by byte, built without the writer.
std::vector<std::uint8_t> expected_file(bool remove_ads, std::int32_t level, std::int32_t coins) {
    ByteBuilder b;
    // Library id 2 is named again by the class record below; the two must match.
    b.header().library(2, kSaveLibraryName);
    // Record type 5 is a class that lists its member types. Object id 1 is the root id the header
    // names by default, and the 3 counts the names that follow.
    b.u8(5).i32(1).str("SaveData").i32(3).str("RemoveAds").str("Level").str("Coins");
    // Three kinds (0, primitive), then the three primitive types (1 Boolean, 8 Int32, 8 Int32),
    // then the library id.
    b.u8(0).u8(0).u8(0).u8(1).u8(8).u8(8).i32(2);
    // Typed primitive values follow bare, with no type byte, so their order has to be that of the
    // names.
    b.u8(remove_ads ? 1 : 0).i32(level).i32(coins);
    b.u8(11);
    return b.bytes;
}

SaveData record(bool remove_ads, int level, int coins) {
    SaveData d;
    d.RemoveAds = remove_ads;
    d.Level = level;
    d.Coins = coins;
    return d;
}

TEST(SaveDataFormat, DefaultRecordHasGoldenBytes) {
    const std::vector<std::uint8_t> golden = {
        0x00, 0x01, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x0c, 0x02, 0x00, 0x00, 0x00, 0x44, 'T',  'y',  'c',  'o',  'o',
        'n',  'E',  'x',  'p',  'r',  'e',  's',  's',  ',',  ' ',  'V',  'e',  'r',  's',
        'i',  'o',  'n',  '=',  '1',  '.',  '0',  '.',  '0',  '.',  '0',  ',',  ' ',  'C',
        'u',  'l',  't',  'u',  'r',  'e',  '=',  'n',  'e',  'u',  't',  'r',  'a',  'l',
        ',',  ' ',  'P',  'u',  'b',  'l',  'i',  'c',  'K',  'e',  'y',  'T',  'o',  'k',
        'e',  'n',  '=',  'n',  'u',  'l',  'l',  0x05, 0x01, 0x00, 0x00, 0x00, 0x08, 'S',
        'a',  'v',  'e',  'D',  'a',  't',  'a',  0x03, 0x00, 0x00, 0x00, 0x09, 'R',  'e',
        'm',  'o',  'v',  'e',  'A',  'd',  's',  0x05, 'L',  'e',  'v',  'e',  'l',  0x05,
        'C',  'o',  'i',  'n',  's',  0x00, 0x00, 0x00, 0x01, 0x08, 0x08, 0x02, 0x00, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0b,
    };
    EXPECT_EQ(encode_save_data(SaveData{}), golden);
    // Holds the builder to the same literal bytes as the encoder, since the tests below rely on
    // expected_file and ByteBuilder.
    EXPECT_EQ(expected_file(false, 1, 0), golden);
}

TEST(SaveDataFormat, NonDefaultRecordHasGoldenBytes) {
    const std::vector<std::uint8_t> bytes = encode_save_data(record(true, 5, 123));
    EXPECT_EQ(bytes, expected_file(true, 5, 123));
    // The values sit at the very end: flag, level, coins, MessageEnd.
    const std::vector<std::uint8_t> tail(bytes.end() - 10, bytes.end());
    // Ten bytes: 1 for the flag, 4 each for the two integers, 1 for the end. 123 is 0x7b and comes
    // first because integers are stored low byte first.
    EXPECT_EQ(tail, (std::vector<std::uint8_t>{0x01, 0x05, 0, 0, 0, 0x7b, 0, 0, 0, 0x0b}));
}

TEST(SaveDataFormat, IndependentWriterFileLoadsAndDiffersOnlyInLibraryName) {
    const std::vector<std::uint8_t> theirs = fixture_bytes();
    ASSERT_FALSE(theirs.empty()) << "fixture missing";

    const SaveDecodeResult read = decode_save_data(theirs);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_FALSE(read.data.RemoveAds);
    EXPECT_EQ(read.data.Level, 1);
    EXPECT_EQ(read.data.Coins, 0);

    // Both files: 22 bytes of header and library id, one length byte, the name, the rest.
    const std::vector<std::uint8_t> ours = encode_save_data(SaveData{});
    // 17 header bytes (one type byte and four 4-byte integers), 1 for the library record's type
    // and 4 for its id make 22. The name length is a single byte only while the name is shorter
    // than 128 bytes.
    constexpr std::size_t kNameLengthAt = 22;
    // Must come before the indexing and std::equal below, which read the first 23 bytes of the
    // fixture without checking its size.
    ASSERT_GT(theirs.size(), kNameLengthAt + 1);
    const std::size_t their_name = theirs[kNameLengthAt];
    const std::size_t our_name = ours[kNameLengthAt];
    EXPECT_EQ(our_name, kSaveLibraryName.size());
    EXPECT_TRUE(std::equal(ours.begin(), ours.begin() + kNameLengthAt, theirs.begin()));
    EXPECT_EQ(std::string(ours.begin() + kNameLengthAt + 1,
                          ours.begin() + kNameLengthAt + 1 + static_cast<long>(our_name)),
              kSaveLibraryName);
    // Skips 22 bytes, the length byte and the name. The names may differ in length, so each side
    // needs its own offset before the rest can be compared.
    const std::vector<std::uint8_t> their_rest(
        theirs.begin() + kNameLengthAt + 1 + static_cast<long>(their_name), theirs.end());
    const std::vector<std::uint8_t> our_rest(
        ours.begin() + kNameLengthAt + 1 + static_cast<long>(our_name), ours.end());
    EXPECT_EQ(our_rest, their_rest);
}

TEST(SaveDataFormat, RoundTripsValues) {
    // Includes negative and extreme values: the codec carries any 32-bit number unchanged and
    // leaves it to others to judge whether a level or coin count makes sense.
    const SaveData cases[] = {
        record(false, 1, 0),        record(true, 5, 123),           record(true, 8, 999999),
        record(false, INT_MAX, -1), record(true, INT_MIN, INT_MAX),
    };
    for (const SaveData& c : cases) {
        const SaveDecodeResult read = decode_save_data(encode_save_data(c));
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.data.RemoveAds, c.RemoveAds);
        EXPECT_EQ(read.data.Level, c.Level);
        EXPECT_EQ(read.data.Coins, c.Coins);
    }
}

TEST(SaveDataFormat, ReadsReorderedMembersAndSkipsExtraOnes) {
    // Another writer: different library id and name, members in another order, extra
    // members of many primitive kinds, strings, a boxed value, a null and a reference.
    ByteBuilder b;
    b.header().library(7, "Other.Game, Version=3.1.0.0");
    // Names, kinds and values all list the 12 members in this one order. The primitive types have
    // only 8 entries, because strings and the Object member take none.
    b.u8(5).i32(1).str("SaveData").i32(12);
    b.str("Coins").str("Nickname").str("Level").str("Score64").str("Ratio").str("Initial");
    b.str("Price").str("Boxed").str("Missing").str("Again").str("RemoveAds").str("Flag16");
    // Kinds: Primitive, String, Primitive, Primitive, Primitive, Primitive, Primitive,
    // Object, String, String, Primitive, Primitive.
    b.u8(0).u8(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(2).u8(1).u8(1).u8(0).u8(0);
    // Primitive infos: Int32, Int32, Int64, Double, Char, Decimal, Boolean, UInt16.
    b.u8(8).u8(8).u8(9).u8(6).u8(3).u8(5).u8(1).u8(14);
    // The library id ends the type section and has to be the 7 defined above; the values start
    // right after it.
    b.i32(7);
    b.i32(123);                   // Coins
    // A string is a record of its own: type 6, an object id, then the text. The id 3 is what the
    // reference further down points to.
    b.u8(6).i32(3).str("pilot");  // Nickname
    b.i32(5);                     // Level
    // Skipping a member still means consuming its exact width. If these 8 bytes were read as 4,
    // all members behind them, RemoveAds included, would come out wrong.
    b.i64(-4);                    // Score64
    b.i64(0x3ff0000000000000);    // Ratio 1.0
    // A Char has no length prefix. Its UTF-8 lead byte 0xe4 tells the reader that two more bytes
    // belong to it.
    b.raw("\xe4\xb8\xad");        // Initial: one three-byte character
    // A Decimal is stored as length-prefixed text, here 1 + 5 bytes, not as a fixed-size number.
    b.str("12.50");               // Price
    // A member of kind Object does not fix its type in advance, so the value brings it along:
    // record type 8, primitive type 8 (Int32), then the number.
    b.u8(8).u8(8).i32(42);        // Boxed Int32
    b.u8(10);                     // Missing: null
    b.u8(9).i32(3);               // Again: the "pilot" string once more
    b.u8(1);                      // RemoveAds
    b.u8(0x34).u8(0x12);          // Flag16
    b.u8(11);

    const SaveDecodeResult read = decode_save_data(b.bytes);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(read.data.RemoveAds);
    EXPECT_EQ(read.data.Level, 5);
    EXPECT_EQ(read.data.Coins, 123);

    // Decoding to SaveData drops the extra members, so the message is read again one layer down to
    // see that they were understood and not merely stepped over.
    const nrbf::ReadResult raw = nrbf::read_message(b.bytes);
    ASSERT_TRUE(raw.ok) << raw.error;
    EXPECT_EQ(raw.root.library_name, "Other.Game, Version=3.1.0.0");
    ASSERT_NE(raw.root.find("Again"), nullptr);
    EXPECT_EQ(*raw.root.find("Again")->value.text(), "pilot");
    EXPECT_EQ(std::get<double>(raw.root.find("Ratio")->value.data), 1.0);
    // The 16-bit value comes back widened to 64 bits. The bytes 0x34 0x12, low byte first, make
    // 0x1234.
    EXPECT_EQ(std::get<std::uint64_t>(raw.root.find("Flag16")->value.data), 0x1234u);
}

TEST(SaveDataFormat, MissingMembersKeepDefaults) {
    ByteBuilder b;
    b.header().library(2, "x").u8(5).i32(1).str("SaveData").i32(1).str("Level");
    b.u8(0).u8(8).i32(2).i32(4).u8(11);
    const SaveDecodeResult read = decode_save_data(b.bytes);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_FALSE(read.data.RemoveAds);
    // The default level is 1, so 4 proves that the one member present was read while the two
    // others kept their defaults.
    EXPECT_EQ(read.data.Level, 4);
    EXPECT_EQ(read.data.Coins, 0);
}

TEST(SaveDataFormat, ReadsUntypedAndSystemClassVariants) {
    ByteBuilder untyped;
    // Record type 3 has no type section: the library id follows the names directly, and each value
    // carries its own type bytes as a boxed one does.
    untyped.header().library(2, "x").u8(3).i32(1).str("SaveData").i32(2).str("Level").str("Coins");
    untyped.i32(2).u8(8).u8(8).i32(3).u8(8).u8(8).i32(9).u8(11);
    SaveDecodeResult read = decode_save_data(untyped.bytes);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.data.Level, 3);
    EXPECT_EQ(read.data.Coins, 9);

    ByteBuilder system;
    // Record type 4 lists member types but names no library, so no library record is needed and
    // the value 6 comes straight after the types.
    system.header().u8(4).i32(1).str("SaveData").i32(1).str("Level").u8(0).u8(8).i32(6).u8(11);
    read = decode_save_data(system.bytes);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.data.Level, 6);
}

TEST(SaveDataFormat, IgnoresBytesAfterMessageEnd) {
    std::vector<std::uint8_t> bytes = encode_save_data(record(false, 3, 0));
    bytes.push_back(0xee);
    const SaveDecodeResult read = decode_save_data(bytes);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.data.Level, 3);
}

// Starts a SaveData message up to (and with) the member names given.
ByteBuilder save_class(std::int32_t count) {
    ByteBuilder b;
    b.header().library(2, "x").u8(5).i32(1).str("SaveData").i32(count);
    return b;
}

TEST(SaveDataFormat, RefusesHostileOrForeignMessages) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;  // a part of the error text
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "file ends inside SerializationHeader"});
    cases.push_back({"not a stream", {0x50, 0x4b, 0x03, 0x04}, "not a serialized object stream"});
    cases.push_back({"version 2", ByteBuilder().u8(0).i32(1).i32(-1).i32(2).i32(0).bytes,
                     "unsupported format version 2.0"});
    // The prefix 0x7f announces 127 bytes and only "ab" follows, so the length must be compared
    // with the bytes left before the name is read.
    cases.push_back({"library name longer than file",
                     ByteBuilder().header().u8(12).i32(2).u8(0x7f).raw("ab").bytes,
                     "says 127 bytes but only 2 are left"});
    // Five prefix bytes of 7 bits each, all ones, give 2^35 - 1. The length must be refused
    // without overflowing a 32-bit value on the way.
    cases.push_back(
        {"length prefix over 2^31",
         ByteBuilder().header().u8(12).i32(2).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(0x7f).bytes,
         "is too large"});
    cases.push_back(
        {"unknown record type", ByteBuilder().header().u8(0x63).bytes, "unknown record type 99"});
    cases.push_back({"array as root", ByteBuilder().header().u8(16).i32(1).i32(0).bytes,
                     "record ArraySingleObject (type 16) is not supported"});
    {
        ByteBuilder b;
        b.header().library(2, "x").u8(5).i32(1).str("Inventory").i32(1).str("Level");
        b.u8(0).u8(8).i32(2).i32(5).u8(11);
        cases.push_back(
            {"wrong root class", b.bytes, "root object is 'Inventory', not a SaveData"});
    }
    // Nothing follows the count, so it has to be refused by itself. Reserving room for 2147483647
    // members first could exhaust memory.
    cases.push_back(
        {"member count beyond file", save_class(0x7fffffff).bytes, "claims 2147483647 members"});
    cases.push_back({"negative member count", save_class(-1).bytes, "claims -1 members"});
    {
        ByteBuilder b = save_class(1);
        // Kind 4 adds a class name and library id to the type section. The refusal names the kind,
        // whatever value follows.
        b.str("Owner").u8(4).str("Player").i32(2).i32(2).u8(9).i32(5).u8(11);
        cases.push_back({"class member", b.bytes, "member Owner is of kind Class"});
    }
    {
        ByteBuilder b = save_class(1);
        // The value 5 would fit an Int32, but the declared type has to match exactly; nothing is
        // narrowed.
        b.str("Level").u8(0).u8(9).i32(2).i64(5).u8(11);
        cases.push_back({"Level as Int64", b.bytes, "member Level is Int64, expected Int32"});
    }
    {
        ByteBuilder b = save_class(1);
        b.str("RemoveAds").u8(1).i32(2).u8(6).i32(3).str("yes").u8(11);
        cases.push_back(
            {"RemoveAds as string", b.bytes, "member RemoveAds is String, expected Boolean"});
    }
    {
        ByteBuilder b = save_class(1);
        b.str("Level").u8(0).u8(18).i32(2).u8(11);
        cases.push_back({"String as primitive", b.bytes, "invalid primitive type 18"});
    }
    {
        ByteBuilder b = save_class(1);
        // save_class defined library 2, and this class claims to belong to 9.
        b.str("Level").u8(0).u8(8).i32(9).i32(5).u8(11);
        cases.push_back({"undefined library", b.bytes, "names library id 9"});
    }
    {
        ByteBuilder b;
        // The header promises object 1 as root, while the class record carries id 4.
        b.header(1).library(2, "x").u8(5).i32(4).str("SaveData").i32(0).i32(2).u8(11);
        cases.push_back({"root id mismatch", b.bytes, "header names root id 1"});
    }
    {
        ByteBuilder b = save_class(1);
        // No object with id 8 is defined anywhere in this message, so the reference cannot be
        // resolved.
        b.str("Name").u8(1).i32(2).u8(9).i32(8).u8(11);
        cases.push_back({"dangling reference", b.bytes, "refers to object id 8"});
    }
    {
        ByteBuilder b = save_class(1);
        // The library record is well formed but stands where the end marker belongs. Bytes are
        // ignored only after MessageEnd, not before it.
        b.str("Level").u8(0).u8(8).i32(2).i32(5).u8(12).i32(3).str("y").u8(11);
        cases.push_back(
            {"record after root", b.bytes, "after the root object (expected MessageEnd)"});
    }
    {
        ByteBuilder b;
        b.header().library(2, "x").library(2, "y");
        cases.push_back({"library twice", b.bytes, "library id 2 defined twice"});
    }

    for (const Case& c : cases) {
        const SaveDecodeResult read = decode_save_data(c.bytes);
        EXPECT_FALSE(read.ok) << c.what;
        // Looks for part of the message, since the full text may also give a byte position.
        EXPECT_NE(read.error.find(c.reason), std::string::npos)
            << c.what << ": got \"" << read.error << "\"";
    }
}

// A SaveData whose members are one long string and references to it: every reference holds
// the one string (a copy each would cost members x length), and a list far longer than any
// record has is refused outright.
std::vector<std::uint8_t> shared_string_message(std::int32_t members, std::size_t length) {
    ByteBuilder b = save_class(members);
    for (std::int32_t i = 0; i < members; ++i)
        b.str(fmt::format("m{}", i));
    for (std::int32_t i = 0; i < members; ++i)
        b.u8(1);  // String
    // The library id that closes the type section; the values begin after it.
    b.i32(2);
    // The first member: a string of `length` bytes (7-bit length prefix), object id 3.
    b.u8(6).i32(3);
    // Writes the length 7 bits at a time, lowest first, with the top bit set while more follow:
    // 40000 becomes c0 b8 02. ByteBuilder::str cannot be used because it writes one length byte. A
    // length of 0 still yields one byte.
    for (std::size_t n = length;; n >>= 7) {
        b.u8(static_cast<std::uint8_t>((n & 0x7f) | (n >= 0x80 ? 0x80 : 0)));
        if (n < 0x80) break;
    }
    b.raw(std::string(length, 'x'));
    // Starts at 1 because member 0 is the string itself; the others are 5-byte references to its
    // object id 3.
    for (std::int32_t i = 1; i < members; ++i)
        b.u8(9).i32(3);
    b.u8(11);
    return b.bytes;
}

TEST(SaveDataFormat, MemberReferencesShareAndAbsurdMemberListsAreRefused) {
    // With 256 members, one copy per reference would take 256 * 40000 = 10,240,000 bytes from a
    // file of little more than 40000.
    const std::vector<std::uint8_t> shared = shared_string_message(nrbf::kMaxMembers, 40000);
    // The message has to fit the file size limit, or it would show nothing about files the loader
    // would accept.
    ASSERT_LT(shared.size(), kMaxSaveFileSize);
    const nrbf::ReadResult read = nrbf::read_message(shared);
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.root.members.size(), static_cast<std::size_t>(nrbf::kMaxMembers));
    const std::string* first = read.root.members.front().value.text();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), 40000u);
    for (const nrbf::Member& m : read.root.members)
        EXPECT_EQ(m.value.text(), first) << m.name;  // the same object, not an equal copy

    const std::vector<std::uint8_t> absurd = shared_string_message(nrbf::kMaxMembers + 1, 10);
    const nrbf::ReadResult refused = nrbf::read_message(absurd);
    EXPECT_FALSE(refused.ok);
    // Byte 24 is where the class record starts: 17 bytes of header plus 7 for the library record
    // (type, 4-byte id, length, "x").
    EXPECT_EQ(refused.error,
              "at byte 24: class SaveData claims 257 members, more than the 256 a record may have");
}

TEST(SaveDataFormat, EveryTruncationIsRefused) {
    const std::vector<std::uint8_t> whole = encode_save_data(record(true, 5, 123));
    // Runs from the empty file to the one that lacks only its last byte, so even with all values
    // present a missing MessageEnd is a refusal.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(n));
        const SaveDecodeResult read = decode_save_data(part);
        EXPECT_FALSE(read.ok) << "accepted the first " << n << " bytes";
        EXPECT_FALSE(read.error.empty());
    }
}

TEST(SaveDataFormat, SurvivesEverySingleByteCorruption) {
    // No crash, no runaway allocation (run under the sanitizers), and a refusal always
    // comes with a reason.
    const std::vector<std::uint8_t> whole = fixture_bytes();
    ASSERT_FALSE(whole.empty());
    std::size_t refused = 0;
    for (std::size_t at = 0; at < whole.size(); ++at) {
        // One of the 256 values is the byte already there, and others change only a library name
        // or a number, so some of these files rightly decode. That is why success is not counted
        // as a failure here.
        for (int value = 0; value < 256; ++value) {
            std::vector<std::uint8_t> bytes = whole;
            bytes[at] = static_cast<std::uint8_t>(value);
            const SaveDecodeResult read = decode_save_data(bytes);
            if (!read.ok) {
                ++refused;
                EXPECT_FALSE(read.error.empty());
            }
        }
    }
    // Without this, a decoder that accepted everything would pass, as the check on the error text
    // would never run.
    EXPECT_GT(refused, 0u);
}

}  // namespace
