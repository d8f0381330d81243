#include "sim/jvm/stand_in_java_vm.h"

#include <dlfcn.h>

#include <vector>

// Under AddressSanitizer (read only by a sanitizer build): the VM uses SIGSEGV itself (null
// checks, safepoints, stack banging) and, as its documentation says of signal chaining, hands on
// the faults that are not its own to the handler installed before it, the sanitizer's. That
// needs the sanitizer to let the VM install its handler. And the VM never frees what it keeps
// until the process ends (nor do the JDK's zip libraries reading the jar), which the leak
// checker would otherwise report.
extern "C" const char* __asan_default_options() { return "allow_user_segv_handler=1"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libjvm.so\nleak:libzip.so\nleak:libz.so\n"; }
// Under ThreadSanitizer: the VM orders its threads with its own atomics and fences, which the
// sanitizer cannot see, so what it does inside itself would read as races. Our own code stays
// checked.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libjvm.so\nrace:libjvm.so\n";
}

namespace sim {

const char* StandInAndroidJar() { return STAND_IN_ANDROID_JAR; }

namespace {

using CreateJavaVm = jint (*)(JavaVM**, void**, void*);

// The invocation API's entry point, from the JVM library opened now (and kept open: a VM
// lives until the process ends). Null, with the reason in `error`, when it cannot be had.
CreateJavaVm OpenJvmLibrary(std::string& error) {
    void* library = ::dlopen(JVM_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        const char* why = ::dlerror();
        error = std::string("the Java VM library could not be loaded (") + (why ? why : JVM_LIBRARY) + ")";
        return nullptr;
    }
    auto create = reinterpret_cast<CreateJavaVm>(::dlsym(library, "JNI_CreateJavaVM"));
    if (!create) error = std::string("the Java VM library ") + JVM_LIBRARY + " has no JNI_CreateJavaVM";
    return create;
}

}  // namespace

const JavaVmStart& StandInJavaVm(bool checkJni) {
    static const JavaVmStart start = [checkJni] {
        JavaVmStart result;
        std::vector<std::string> texts = {
            std::string("-Djava.class.path=") + StandInAndroidJar(),
            // The VM leaves SIGINT, SIGTERM and SIGQUIT to the program; it still uses SIGSEGV and
            // others itself, and chains to handlers installed before it (a sanitizer's).
            "-Xrs",
            // A few small objects: a small heap and one collector thread are plenty.
            "-Xmx64m", "-XX:+UseSerialGC"};
        if (checkJni) texts.push_back("-Xcheck:jni");
        std::vector<JavaVMOption> options;
        for (std::string& text : texts) options.push_back(JavaVMOption{text.data(), nullptr});
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = static_cast<jint>(options.size());
        args.options = options.data();
        args.ignoreUnrecognized = JNI_FALSE;
        const CreateJavaVm create = OpenJvmLibrary(result.error);
        if (!create) return result;
        JNIEnv* env = nullptr;
        const jint status = create(&result.vm, reinterpret_cast<void**>(&env), &args);
        if (status != JNI_OK) {
            result.vm = nullptr;
            result.error = "the Java VM did not start (JNI_CreateJavaVM returned " + std::to_string(status) + ")";
        }
        return result;
    }();
    return start;
}

}  // namespace sim
