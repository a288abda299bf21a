/*
 * Passes each log entry to a process-wide list of sinks, with stderr as a separate one that can be
 * switched off. Log::write copies the list under the state's mutex and calls the sinks after
 * letting it go. The memory and file sinks guard their own data with their own mutex, because
 * several threads may be inside one sink at once.
 */
#include "platform/core/log.h"

#include "platform/core/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace te {

const char* to_string(LogLevel level) {
    switch (level) {
        case LogLevel::info:
            return "info";
        case LogLevel::warning:
            return "warning";
        case LogLevel::error:
            return "error";
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return "?";
}

void MemoryLogSink::write(const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}
// A copy taken under the lock, so the caller can walk it while other threads go on logging.
std::vector<LogEntry> MemoryLogSink::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}
std::vector<std::string> MemoryLogSink::lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_)
        out.push_back(e.text);
    return out;
}
// Takes no lock itself: count() does, and locking the same std::mutex twice would deadlock.
bool MemoryLogSink::contains(std::string_view text) const {
    return count(text) > 0;
}
// The whole text must match: "disk" does not find "disk full".
bool MemoryLogSink::contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.level == level && e.text == text; });
}
size_t MemoryLogSink::count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                             [&](const LogEntry& e) { return e.text == text; }));
}
void MemoryLogSink::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

void StreamLogSink::write(const LogEntry& entry) {
    fmt::print(out_, "[{}] {}\n", to_string(entry.level), entry.text);
    std::fflush(out_);
}

FileLogSink::FileLogSink(const std::string& path) : path_(path) {
    ignore_file_size_signal();
    // Append mode keeps the lines of earlier runs. If the open fails, file_ is null and write()
    // does nothing.
    file_ = std::fopen(path.c_str(), "ab");
}
FileLogSink::~FileLogSink() {
    if (file_) std::fclose(file_);
}
void FileLogSink::write(const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    if (!file_ || !failure_.empty()) return;
    const std::string line = fmt::format("[{}] {}\n", to_string(entry.level), entry.text);
    // The flush is part of the test: fwrite may only fill the buffer, so a full disk can first
    // show up in fflush.
    if (std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0)
        return;
    failure_ = std::strerror(errno);
    // Straight to stderr, not through Log: that could come back to this sink while mutex_ is held
    // and deadlock.
    std::fprintf(stderr, "[error] Cannot write the log file %s: %s\n", path_.c_str(),
                 failure_.c_str());
}

namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    std::shared_ptr<LogSink> stderr_sink = std::make_shared<StreamLogSink>(stderr);
    bool stderr_enabled = true;
};
LogState& state() {
    // Built on first use, so static objects of other source files can log during their own
    // start-up.
    static LogState s;
    return s;
}
}  // namespace

void Log::add_sink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(state().mutex);
    state().sinks.push_back(std::move(sink));
}
void Log::remove_sink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(state().mutex);
    auto& s = state().sinks;
    s.erase(std::remove(s.begin(), s.end(), sink), s.end());
}
void Log::clear_sinks() {
    std::lock_guard lock(state().mutex);
    state().sinks.clear();
}
void Log::set_stderr_enabled(bool enabled) {
    std::lock_guard lock(state().mutex);
    state().stderr_enabled = enabled;
}
void Log::write(LogLevel level, std::string_view text) {
    LogEntry entry{level, std::string(text)};
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
        std::lock_guard lock(state().mutex);
        sinks = state().sinks;
        if (state().stderr_enabled) sinks.push_back(state().stderr_sink);
    }
    // Outside the lock, so a sink may itself log or change the list. The shared pointers keep a
    // sink alive if it is removed meanwhile, though it may still get this entry.
    for (auto& s : sinks)
        s->write(entry);
}

ScopedMemoryLog::ScopedMemoryLog() : sink_(std::make_shared<MemoryLogSink>()) {
    Log::add_sink(sink_);
}
ScopedMemoryLog::~ScopedMemoryLog() {
    Log::remove_sink(sink_);
}

std::string FileLogSink::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

}  // namespace te
