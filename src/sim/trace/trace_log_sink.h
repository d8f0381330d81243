#pragma once
// Puts every log line into the trace, exactly as the game logged it.

#include "platform/engine/log.h"
#include "sim/trace/trace.h"

namespace sim {

class TraceLogSink : public engine::LogSink {
public:
    explicit TraceLogSink(Trace& trace) : trace_(trace) {}
    void Write(const engine::LogRecord& record) override {
        trace_.Log(std::string(engine::LogLevelName(record.level)), record.text);
    }

private:
    Trace& trace_;
};

}  // namespace sim
