/*
 * Turns a log call into a record and hands it to each registered sink. Info, Warning and Error
 * funnel into Log::Write, which stamps the text with the context object's identity and the current
 * engine's clock, then passes the record to that engine's LogHub. The hub calls its sinks one
 * after another under its own mutex. The capturing sink has a second mutex, because its readers do
 * not pass through the hub.
 */
#include "platform/engine/log.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine/engine.h"

namespace engine {

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return "info";
}

void CapturingLogSink::Write(const LogRecord& record) {
    std::lock_guard lock(mutex_);
    records_.push_back(record);
}

std::vector<LogRecord> CapturingLogSink::Records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<std::string> CapturingLogSink::Texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& r : records_) texts.push_back(r.text);
    return texts;
}

std::vector<std::string> CapturingLogSink::Texts(LogLevel level) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& r : records_) {
        if (r.level == level) texts.push_back(r.text);
    }
    return texts;
}

// Compares whole texts, not substrings: with "ab" and "abc" recorded, Count("ab") is 1. Contains
// follows the same rule.
size_t CapturingLogSink::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(records_.begin(), records_.end(), [&](const LogRecord& r) { return r.text == text; }));
}

void CapturingLogSink::Clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

void ConsoleLogSink::Write(const LogRecord& record) {
    // A string_view need not end in a null character, which %s requires, hence the std::string
    // copy.
    std::fprintf(stderr, "[%s] %s\n", std::string(LogLevelName(record.level)).c_str(), record.text.c_str());
}

void LogHub::AddSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

// Removes every entry for the sink: AddSink accepts duplicates, and a sink added twice receives
// each record twice.
void LogHub::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(mutex_);
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

// The mutex is not recursive and stays held while the sinks run, so a sink must not log to this
// hub or change its sink list from inside Write.
void LogHub::Write(LogRecord record) {
    std::lock_guard lock(mutex_);
    for (const auto& sink : sinks_) sink->Write(record);
}

void Log::Info(std::string text, const Object* context) { Write(LogLevel::Info, std::move(text), context); }
void Log::Warning(std::string text, const Object* context) { Write(LogLevel::Warning, std::move(text), context); }
void Log::Error(std::string text, const Object* context) { Write(LogLevel::Error, std::move(text), context); }

void Log::Write(LogLevel level, std::string text, const Object* context) {
    if (!Engine::HasCurrent()) return;
    Engine& engine = Engine::Current();
    LogRecord record;
    record.level = level;
    record.text = std::move(text);
    if (context) {
        record.contextName = context->GetName();
        record.contextId = context->GetInstanceID();
    }
    const Clock& clock = engine.GetClock();
    record.frame = clock.FrameCount();
    record.gameTime = clock.GameTime();
    record.realTime = clock.RealTime();
    engine.Logs().Write(std::move(record));
}

}  // namespace engine
