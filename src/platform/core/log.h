#pragma once
// The engine's log: three levels and any number of sinks. Process-wide, because plain
// game objects (not only components) write to it.
#include <fmt/format.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace te {

enum class LogLevel { info, warning, error };
const char* to_string(LogLevel level);

struct LogEntry {
    LogLevel level;
    std::string text;
    friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void write(const LogEntry& entry) = 0;
};

// Keeps every line; tests assert on exact texts.
class MemoryLogSink : public LogSink {
  public:
    void write(const LogEntry& entry) override;
    std::vector<LogEntry> entries() const;
    std::vector<std::string> lines() const;  // texts only
    bool contains(std::string_view text) const;
    bool contains(LogLevel level, std::string_view text) const;
    size_t count(std::string_view text) const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

// "[info] text" per line, flushed each time so a crash loses nothing.
class StreamLogSink : public LogSink {
  public:
    explicit StreamLogSink(std::FILE* out) : out_(out) {}
    void write(const LogEntry& entry) override;

  private:
    std::FILE* out_;
};

class FileLogSink : public LogSink {
  public:
    explicit FileLogSink(const std::string& path);
    ~FileLogSink() override;
    bool ok() const { return file_ != nullptr; }
    void write(const LogEntry& entry) override;
    // A line could not be written (a full disk): said once on stderr when it happens; the
    // reason, or empty.
    std::string failure() const;

  private:
    std::string path_;
    std::FILE* file_ = nullptr;
    mutable std::mutex mutex_;  // sinks are written from every thread that logs
    std::string failure_;
};

class Log {
  public:
    static void add_sink(std::shared_ptr<LogSink> sink);
    static void remove_sink(const std::shared_ptr<LogSink>& sink);
    static void clear_sinks();
    // The stderr sink is installed by default; tests may silence it.
    static void set_stderr_enabled(bool enabled);
    static void write(LogLevel level, std::string_view text);
};

inline void log_info(std::string_view text) {
    Log::write(LogLevel::info, text);
}
inline void log_warning(std::string_view text) {
    Log::write(LogLevel::warning, text);
}
inline void log_error(std::string_view text) {
    Log::write(LogLevel::error, text);
}

// Installs a memory sink for its lifetime.
class ScopedMemoryLog {
  public:
    ScopedMemoryLog();
    ~ScopedMemoryLog();
    ScopedMemoryLog(const ScopedMemoryLog&) = delete;
    ScopedMemoryLog& operator=(const ScopedMemoryLog&) = delete;
    MemoryLogSink& sink() { return *sink_; }
    MemoryLogSink* operator->() { return sink_.get(); }

  private:
    std::shared_ptr<MemoryLogSink> sink_;
};

}  // namespace te
