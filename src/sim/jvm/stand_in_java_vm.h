#pragma once
// The process's Java VM with the stand-in Android classes on its class path, started through the
// invocation API. A process can start one JVM only, and only once, so it is started on first use
// and lives until the process ends.

#include <jni.h>

#include <string>

namespace sim {

struct JavaVmStart {
    JavaVM* vm = nullptr;  // null when the VM could not start
    std::string error;     // why not
};

// Starts the VM on the first call (from any thread); later calls return the same outcome.
// `checkJni` (read on the first call only) turns on the VM's own checks of every JNI call, which
// abort the process on a misuse: for tests.
const JavaVmStart& StandInJavaVm(bool checkJni = false);

// Where the build put the jar of the stand-in Android classes.
const char* StandInAndroidJar();

}  // namespace sim
