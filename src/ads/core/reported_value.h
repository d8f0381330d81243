#pragma once
// A field whose every change is reported to the tools that watch a session (through
// AdsRequestNotices), while reads and writes look like the plain value's. The game reads
// nothing back from the report.

template <class T>
class ReportedValue {
public:
    using Report = void (*)(T value);

    ReportedValue(T value, Report report) : value_(value), report_(report) {}
    ReportedValue(const ReportedValue&) = delete;
    ReportedValue& operator=(const ReportedValue&) = delete;

    operator T() const { return value_; }
    ReportedValue& operator=(T value) {
        Set(value);
        return *this;
    }
    ReportedValue& operator++() {
        Set(value_ + 1);
        return *this;
    }
    ReportedValue& operator--() {
        Set(value_ - 1);
        return *this;
    }

private:
    void Set(T value) {
        if (value == value_) return;  // only changes are news
        value_ = value;
        if (report_) report_(value_);
    }

    T value_;
    Report report_;
};
