#pragma once
// The engine's log: three levels, an optional context object, fanned out to sinks.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;

enum class LogLevel { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);  // "info", "warning", "error"

struct LogRecord {
    LogLevel level = LogLevel::Info;
    std::string text;
    std::string contextName;   // name of the context object, empty without one
    int contextId = 0;         // identity number of the context object, 0 without one
    int64_t frame = 0;
    double gameTime = 0.0;
    double realTime = 0.0;
};

// A destination for log records. Write may be called from any thread; the hub serialises calls.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogRecord& record) = 0;
};

// Keeps every record, for tests.
class CapturingLogSink : public LogSink {
public:
    void Write(const LogRecord& record) override;
    std::vector<LogRecord> Records() const;
    std::vector<std::string> Texts() const;
    std::vector<std::string> Texts(LogLevel level) const;
    size_t Count(std::string_view text) const;
    bool Contains(std::string_view text) const { return Count(text) > 0; }
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
};

// Prints "[level] text" lines to standard error.
class ConsoleLogSink : public LogSink {
public:
    void Write(const LogRecord& record) override;
};

// The engine's fan-out of records to its sinks. Safe to use from any thread: SDK threads log too.
class LogHub {
public:
    void AddSink(std::shared_ptr<LogSink> sink);
    void RemoveSink(const std::shared_ptr<LogSink>& sink);
    void Write(LogRecord record);

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<LogSink>> sinks_;
};

// What game code calls. Stamps the record with the clock of the current engine; without a
// running engine the record goes nowhere.
struct Log {
    static void Info(std::string text, const Object* context = nullptr);
    static void Warning(std::string text, const Object* context = nullptr);
    static void Error(std::string text, const Object* context = nullptr);
    static void Write(LogLevel level, std::string text, const Object* context = nullptr);
};

}  // namespace engine
