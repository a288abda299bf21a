// tycoon-save: look at or write a Tycoon Express progress file ("SavedGame.gd").
//
//   tycoon-save show FILE
//   tycoon-save write FILE --level N [--coins N] [--remove-ads true|false]
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "app/options.h"
#include "state/save_file.h"

namespace {

// Shared by bad arguments and file errors, so the status alone does not tell them apart.
constexpr int kExitFailure = 2;

// The caller picks the stream: stdout when help was asked for, stderr after a mistake.
void print_usage(std::FILE* to) {
    std::fputs(
        "usage: tycoon-save show FILE\n"
        "       tycoon-save write FILE --level N [--coins N] [--remove-ads true|false]\n"
        "       tycoon-save --version\n"
        "\n"
        "show   prints the progress held in FILE as one line:\n"
        "       RemoveAds=<true|false> Level=<n> Coins=<n>\n"
        "write  writes a progress file (the old content is replaced atomically);\n"
        "       --level is at least 1, --coins at least 0 (default 0),\n"
        "       --remove-ads defaults to false.\n"
        "Exit status: 0 on success, 2 on bad arguments or a file that cannot be\n"
        "read or written.\n",
        to);
}

// Hands back the exit status, so a caller can report and leave in one return statement.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "tycoon-save: %s\n", message.c_str());
    print_usage(stderr);
    return kExitFailure;
}

std::optional<int> parse_int(std::string_view text) {
    // The limits are those of int, so the cast below cannot change the value; 2147483648 gives
    // nullopt.
    const auto n = app::parse_whole(text, INT_MIN, INT_MAX);
    return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
}

// Used by both commands, so write reports its result in the same form as show.
void print_record(const SaveData& data) {
    std::printf("RemoveAds=%s Level=%d Coins=%d\n", data.RemoveAds ? "true" : "false", data.Level,
                data.Coins);
}

int show(const std::string& path) {
    const SaveFileRead read = read_save_file(path);
    if (!read.ok) {
        std::fprintf(stderr, "tycoon-save: %s: %s\n", path.c_str(), read.error.c_str());
        return kExitFailure;
    }
    print_record(read.data);
    return 0;
}

// `first` is the index of the first option. The file is not touched until every argument has been
// checked.
int write(const std::string& path, int argc, char** argv, int first) {
    std::optional<int> level;
    std::optional<int> coins;
    std::optional<bool> remove_ads;
    for (int i = first; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Unknown names are refused before their value is looked at, which lets the code below
        // treat whatever is left as --coins.
        if (option != "--level" && option != "--coins" && option != "--remove-ads") {
            return usage_error("unknown option '" + std::string(option) + "'");
        }
        if (i + 1 >= argc) {
            return usage_error(std::string(option) + " needs a value");
        }
        // Steps over the value too: for --level at index 3, i becomes 4 here and the loop goes on
        // at 5.
        const std::string_view value = argv[++i];
        if (option == "--remove-ads") {
            // Tests whether a value was given, not what it is, so a repeat after "false" is caught
            // as well.
            if (remove_ads) {
                return usage_error("--remove-ads given twice");
            }
            if (value == "true") {
                remove_ads = true;
            } else if (value == "false") {
                remove_ads = false;
            } else {
                return usage_error("--remove-ads takes true or false, not '" + std::string(value) +
                                   "'");
            }
            continue;
        }
        std::optional<int>& target = option == "--level" ? level : coins;
        if (target) {
            return usage_error(std::string(option) + " given twice");
        }
        target = parse_int(value);
        // Text that is not a number and numbers outside int both end here; the lower bounds are
        // checked after the loop.
        if (!target) {
            return usage_error(std::string(option) + " takes a whole number, not '" +
                               std::string(value) + "'");
        }
    }
    if (!level) {
        return usage_error("write needs --level");
    }
    if (*level < 1) {
        return usage_error("--level must be at least 1");
    }
    if (coins && *coins < 0) {
        return usage_error("--coins must not be negative");
    }

    SaveData data;
    // Level has no default and is known to be set here; the other two fall back to 0 and false.
    data.Level = *level;
    data.Coins = coins.value_or(0);
    data.RemoveAds = remove_ads.value_or(false);
    std::string error;
    if (!write_save_file(path, data, error)) {
        std::fprintf(stderr, "tycoon-save: %s: %s\n", path.c_str(), error.c_str());
        return kExitFailure;
    }
    // Printed only once the write has succeeded.
    print_record(data);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Help and version count only as the sole argument, and must come before the argument count
    // check, which would refuse them.
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        print_usage(stdout);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("tycoon-save %s\n", TE_VERSION);
        return 0;
    }
    // Guards the reads of argv[1] and argv[2] below.
    if (argc < 3) {
        return usage_error("missing command or file");
    }
    const std::string_view command = argv[1];
    const std::string path = argv[2];
    if (command == "show") {
        if (argc != 3) {
            return usage_error("show takes only a file");
        }
        return show(path);
    }
    if (command == "write") {
        // Options start at index 3, after the program name, the command and the file.
        return write(path, argc, argv, 3);
    }
    return usage_error("unknown command '" + std::string(command) + "'");
}
