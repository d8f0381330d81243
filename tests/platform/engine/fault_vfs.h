#pragma once
// An SQLite file system for tests that stands in front of the real one and counts every file
// operation (open, delete, read, write, truncate, sync, file size, shared-memory map): it can
// make the N-th of them fail with an I/O error, or end the process right before it, the way a
// full disk or a crash would at that point.

namespace engine::testing {

class FaultVfs {
public:
    enum class Mode {
        Count,     // every operation goes through
        FailOnce,  // operation number `at` returns an I/O error
        Fail,      // operation number `at` returns an I/O error, and every one after it too
        Stop,      // the process ends (exit code 0, no clean-up) right before operation `at`
    };

    // Makes this the default file system of every connection opened from now on.
    static void Install();
    // Starts counting from zero in `mode`.
    static void Arm(Mode mode, int at = 0);
    // Back to counting, without faults.
    static void Disarm() { Arm(Mode::Count); }
    // Store files open read-only from now on, as on a read-only file or disk.
    static void OpenReadOnly(bool readOnly);
    static int Operations();
    static bool Tripped();  // a fault was injected since Arm()
};

}  // namespace engine::testing
