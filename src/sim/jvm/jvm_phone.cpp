/*
 * Sets up and reads a simulated phone by calling static methods of one Java class through JNI. The
 * constructor gets a running VM, finds the class and calls its reset; afterwards the setters go
 * through CallPhone and the record readers through Strings. Both look the method up by name and
 * signature on every call, and check for a pending exception after each step, because most JNI
 * functions must not be called while one is pending.
 */
#include "sim/jvm/jvm_phone.h"

#include "jni/jni_strings.h"
#include "sim/jvm/stand_in_java_vm.h"

namespace sim {

using platform::javabridge::JavaException;
using platform::jni::JniRuntime;
using platform::jni::NewJavaString;

namespace {

constexpr const char* kPhoneClass = "com.survivalgame.sim.StandInPhone";

// The locals of one call from the main thread, which never returns to Java to free them.
class Locals {
public:
    // Remembers whether the push worked, since popping without it would release a frame that
    // belongs to someone else.
    explicit Locals(JNIEnv* env) : env_(env), pushed_(env->PushLocalFrame(8) == 0) {}
    ~Locals() {
        if (pushed_) env_->PopLocalFrame(nullptr);
    }
    Locals(const Locals&) = delete;
    Locals& operator=(const Locals&) = delete;

private:
    JNIEnv* env_;
    bool pushed_;
};

JavaVM* StartedVm(bool checkJni) {
    const JavaVmStart& start = StandInJavaVm(checkJni);
    if (start.vm == nullptr) throw JavaException(start.error);
    return start.vm;
}

}  // namespace

JvmPhone::JvmPhone(bool checkJni) : java_(std::make_unique<JniRuntime>(StartedVm(checkJni))) {
    phone_ = java_->FindClass(kPhoneClass);
    CallPhone("reset", "()V");
}

JvmPhone::~JvmPhone() = default;

// The arguments pass through C varargs, which convert nothing to the signature's types, so callers
// cast to jint or jboolean first.
template <typename... Args>
void JvmPhone::CallPhone(const char* method, const char* signature, Args... args) {
    JNIEnv* env = java_->Env();
    auto cls = static_cast<jclass>(java_->Reference(phone_));
    jmethodID id = env->GetStaticMethodID(cls, method, signature);
    // A failed lookup leaves a null id and a pending exception, so this has to come before the
    // call.
    java_->ThrowIfPending(env);
    env->CallStaticVoidMethod(cls, id, args...);
    java_->ThrowIfPending(env);
}

void JvmPhone::SetSdkInt(int32_t sdkInt) { CallPhone("setSdkInt", "(I)V", static_cast<jint>(sdkInt)); }

void JvmPhone::SetActivityPresent(bool present) {
    CallPhone("setActivityPresent", "(Z)V", static_cast<jboolean>(present));
}

void JvmPhone::SetVibratorPresent(bool present) {
    CallPhone("setVibratorPresent", "(Z)V", static_cast<jboolean>(present));
}

void JvmPhone::FailCall(const std::string& method, const std::string& exceptionClass, const std::string& message,
                        int times) {
    JNIEnv* env = java_->Env();
    // Declared before the strings are made, so that they are freed even when making one of them
    // throws.
    Locals locals(env);
    const auto text = [&](const std::string& value) {
        jstring made = NewJavaString(env, value);
        java_->ThrowIfPending(env);
        return made;
    };
    jstring methodText = text(method), classText = text(exceptionClass), messageText = text(message);
    CallPhone("failCall", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V", methodText, classText,
              messageText, static_cast<jint>(times));
}

void JvmPhone::ClearFailures() { CallPhone("clearFailures", "()V"); }

void JvmPhone::ClearRecords() { CallPhone("clearRecords", "()V"); }

std::vector<std::string> JvmPhone::Calls() { return Strings("calls"); }

std::vector<std::string> JvmPhone::Vibrations() { return Strings("vibrations"); }

std::vector<std::string> JvmPhone::Strings(const char* method) {
    JNIEnv* env = java_->Env();
    Locals locals(env);
    auto cls = static_cast<jclass>(java_->Reference(phone_));
    jmethodID id = env->GetStaticMethodID(cls, method, "()[Ljava/lang/String;");
    java_->ThrowIfPending(env);
    auto array = static_cast<jobjectArray>(env->CallStaticObjectMethod(cls, id));
    java_->ThrowIfPending(env);
    std::vector<std::string> texts;
    const jsize count = env->GetArrayLength(array);
    for (jsize i = 0; i < count; ++i) {
        auto text = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        java_->ThrowIfPending(env);
        texts.push_back(platform::jni::Utf8(env, text));
        // Freed in each round, so the frame holds just the array and one string however long the
        // list is; without this, 100 records would pile up 100 references in a frame that asked
        // for 8.
        env->DeleteLocalRef(text);
    }
    return texts;
}

}  // namespace sim
