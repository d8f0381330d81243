/*
 * Carries bridge calls into a Java VM through JNI and reflection, so callers give names and
 * arguments instead of JNI signatures. A lookup or call takes the thread's JNIEnv, opens a local
 * frame, finds its target by reflection and uses it. Objects and classes leave as global
 * references inside handles, counted when issued and when released. Pending Java exceptions are
 * cleared and turned into JavaException before work goes on, because JNI permits very few calls
 * while one is pending. The constructor caches the reflection classes and method IDs that the
 * other methods rely on.
 */
#include "jni/jni_runtime.h"

#include <utility>
#include <vector>

#include "jni/jni_strings.h"

namespace platform::jni {

using javabridge::JavaArg;
using javabridge::JavaArgs;
using javabridge::JavaClass;
using javabridge::JavaException;
using javabridge::JavaObject;
using javabridge::JavaRefId;
using javabridge::JavaRefKind;
using javabridge::JavaType;

namespace {

constexpr jint kJniVersion = JNI_VERSION_1_6;
constexpr jint kStaticModifier = 0x0008;  // java.lang.reflect.Modifier.STATIC

// Detaches a thread the runtime attached when the thread ends; a VM must not keep a thread
// that is gone.
struct ThreadAttachment {
    // Stays null on a thread that was already attached, so that thread's attachment is left to
    // whoever made it.
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        if (vm != nullptr) vm->DetachCurrentThread();
    }
};
// One per thread: its destructor runs on the ending thread itself, which is the thread
// DetachCurrentThread acts on.
thread_local ThreadAttachment attachment;

// Local references made during one bridge call go with it.
class LocalFrame {
public:
    // The capacity is what the VM guarantees, not a limit. When the push fails the constructor
    // throws, so the destructor doesn't run and no frame is popped that was never pushed.
    LocalFrame(JNIEnv* env, jint capacity) : env_(env) {
        if (env->PushLocalFrame(capacity) != 0) {
            env->ExceptionClear();  // the OutOfMemoryError
            throw JavaException("the Java VM has no room for local references");
        }
    }
    // Passing null carries no reference out to the outer frame. A result that must outlive the
    // frame needs a global reference before this runs.
    ~LocalFrame() { env_->PopLocalFrame(nullptr); }
    // A copy would pop a second frame, one that belongs to the caller.
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* env_;
};

// For errors the runtime finds itself: they carry a Java class name as a thrown Java exception
// would, but no stack trace.
[[noreturn]] void Throw(const char* javaClass, std::string detail) {
    throw JavaException(javaClass, std::move(detail), {});
}

}  // namespace

// Looks up everything the later calls need, so a VM that lacks some of it fails here and not in
// the middle of a call. Classes are kept as global references, because the local ones end with the
// frame.
JniRuntime::JniRuntime(JavaVM* vm, jobject classLoader) : vm_(vm) {
    JNIEnv* env = Env();
    LocalFrame frame(env, 32);
    // Treats null and a pending exception alike as not found, and clears the exception before
    // throwing so that the thread's JNIEnv can still be used.
    const auto require = [env](auto found, const char* what) {
        if (found == nullptr || env->ExceptionCheck()) {
            env->ExceptionClear();
            throw JavaException(std::string("the Java VM has no ") + what);
        }
        return found;
    };
    const auto globalClass = [&](const char* name) {
        return static_cast<jclass>(env->NewGlobalRef(require(env->FindClass(name), name)));
    };
    // FindClass can't find primitive types by name. Each box class publishes its primitive in the
    // static field TYPE, so Integer.TYPE gives int.class.
    const auto primitive = [&](const char* boxName) {
        jclass box = require(env->FindClass(boxName), boxName);
        jfieldID type = require(env->GetStaticFieldID(box, "TYPE", "Ljava/lang/Class;"), "TYPE");
        return static_cast<jclass>(env->NewGlobalRef(env->GetStaticObjectField(box, type)));
    };
    const auto method = [&](jclass cls, const char* name, const char* signature) {
        return require(env->GetMethodID(cls, name, signature), name);
    };

    classClass_ = globalClass("java/lang/Class");
    methodClass_ = globalClass("java/lang/reflect/Method");
    fieldClass_ = globalClass("java/lang/reflect/Field");
    stringClass_ = globalClass("java/lang/String");
    // FindClass takes array classes in descriptor form: this is int[], and the next one long[].
    intArrayClass_ = globalClass("[I");
    longArrayClass_ = globalClass("[J");
    stringWriterClass_ = globalClass("java/io/StringWriter");
    printWriterClass_ = globalClass("java/io/PrintWriter");
    intClass_ = primitive("java/lang/Integer");
    longClass_ = primitive("java/lang/Long");
    voidClass_ = primitive("java/lang/Void");

    // This overload takes the loader as an argument, so a lookup doesn't depend on the calling
    // thread. The method is static, which is why the `method` helper can't fetch it.
    forName_ = require(env->GetStaticMethodID(classClass_, "forName",
                                              "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;"),
                       "Class.forName");
    classGetName_ = method(classClass_, "getName", "()Ljava/lang/String;");
    getMethods_ = method(classClass_, "getMethods", "()[Ljava/lang/reflect/Method;");
    getField_ = method(classClass_, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    isPrimitive_ = method(classClass_, "isPrimitive", "()Z");
    methodGetName_ = method(methodClass_, "getName", "()Ljava/lang/String;");
    getParameterTypes_ = method(methodClass_, "getParameterTypes", "()[Ljava/lang/Class;");
    getReturnType_ = method(methodClass_, "getReturnType", "()Ljava/lang/Class;");
    methodGetModifiers_ = method(methodClass_, "getModifiers", "()I");
    isBridge_ = method(methodClass_, "isBridge", "()Z");
    fieldGetType_ = method(fieldClass_, "getType", "()Ljava/lang/Class;");
    fieldGetModifiers_ = method(fieldClass_, "getModifiers", "()I");
    // A local reference is enough: only method IDs are taken from it, and they stay valid because
    // the VM doesn't unload its core classes.
    jclass throwable = require(env->FindClass("java/lang/Throwable"), "Throwable");
    getMessage_ = method(throwable, "getMessage", "()Ljava/lang/String;");
    printStackTrace_ = method(throwable, "printStackTrace", "(Ljava/io/PrintWriter;)V");
    stringWriterInit_ = method(stringWriterClass_, "<init>", "()V");
    printWriterInit_ = method(printWriterClass_, "<init>", "(Ljava/io/Writer;)V");
    flush_ = method(printWriterClass_, "flush", "()V");
    toString_ = method(stringWriterClass_, "toString", "()Ljava/lang/String;");

    // Without a loader from the caller, classes are looked up through the system class loader.
    if (classLoader == nullptr) {
        jclass loaders = require(env->FindClass("java/lang/ClassLoader"), "ClassLoader");
        jmethodID system = require(env->GetStaticMethodID(loaders, "getSystemClassLoader", "()Ljava/lang/ClassLoader;"),
                                   "getSystemClassLoader");
        classLoader = require(env->CallStaticObjectMethod(loaders, system), "system class loader");
    }
    classLoader_ = env->NewGlobalRef(classLoader);
}

// Uses AttachedEnv and not Env, because a destructor must not throw. Method IDs are not references
// and need no release.
JniRuntime::~JniRuntime() {
    JNIEnv* env = AttachedEnv();
    if (env == nullptr) return;
    for (jobject global : {classLoader_, static_cast<jobject>(classClass_), static_cast<jobject>(methodClass_),
                           static_cast<jobject>(fieldClass_), static_cast<jobject>(stringClass_),
                           static_cast<jobject>(intClass_), static_cast<jobject>(longClass_),
                           static_cast<jobject>(voidClass_), static_cast<jobject>(intArrayClass_),
                           static_cast<jobject>(longArrayClass_), static_cast<jobject>(stringWriterClass_),
                           static_cast<jobject>(printWriterClass_)}) {
        if (global != nullptr) env->DeleteGlobalRef(global);
    }
}

// ---- threads and references ----

JNIEnv* JniRuntime::AttachedEnv() noexcept {
    void* env = nullptr;
    const jint got = vm_->GetEnv(&env, kJniVersion);
    if (got == JNI_OK) return static_cast<JNIEnv*>(env);
    // Attaching helps only a detached thread; another answer, such as an unsupported version, is
    // final.
    if (got != JNI_EDETACHED) return nullptr;
    JavaVMAttachArgs args{kJniVersion, const_cast<char*>("native caller"), nullptr};
    // As a daemon, the thread doesn't hold up the VM's shutdown.
    if (vm_->AttachCurrentThreadAsDaemon(&env, &args) != JNI_OK) return nullptr;
    // Set only after an attach made here, which arms the detach at thread end.
    attachment.vm = vm_;
    return static_cast<JNIEnv*>(env);
}

JNIEnv* JniRuntime::Env() {
    JNIEnv* env = AttachedEnv();
    if (env == nullptr) throw JavaException("this thread cannot be attached to the Java VM");
    return env;
}

// A global reference outlives the local frame and may be used from other threads. It is counted
// only once it exists, so a failed attempt leaves the count alone.
JavaRefId JniRuntime::NewGlobal(JNIEnv* env, jobject local, std::atomic<int>& issued) {
    jobject global = env->NewGlobalRef(local);
    if (global == nullptr) throw JavaException("the Java VM has no room for another global reference");
    ++issued;
    return reinterpret_cast<JavaRefId>(global);
}

// A Java null becomes an empty handle, which takes no global reference and isn't counted.
JavaClass JniRuntime::IssueClass(JNIEnv* env, jobject local) {
    return local != nullptr ? AdoptClass(NewGlobal(env, local, classesIssued_)) : JavaClass();
}

JavaObject JniRuntime::IssueObject(JNIEnv* env, jobject local) {
    return local != nullptr ? AdoptObject(NewGlobal(env, local, objectsIssued_)) : JavaObject();
}

void JniRuntime::Release(JavaRefKind kind, JavaRefId ref) noexcept {
    // A handle may go on a thread that never called Java.
    JNIEnv* env = AttachedEnv();
    if (env == nullptr) return;
    env->DeleteGlobalRef(reinterpret_cast<jobject>(ref));
    // Counted by kind, so that issued minus released gives the handles still out: 5 issued and 3
    // released leave 2.
    ++(kind == JavaRefKind::Class ? classesReleased_ : objectsReleased_);
}

// A zero reference passes as null whoever owns it. Any other must belong to this runtime, since
// the number is cast straight to a jobject and would mean nothing to another VM.
jobject JniRuntime::CheckedReference(const javabridge::JavaRuntime* owner, JavaRefId ref, std::string_view what) const {
    if (ref == 0) return nullptr;
    if (owner != this) throw JavaException(std::string(what) + " from another runtime, or from one that is gone");
    return reinterpret_cast<jobject>(ref);
}

jobject JniRuntime::Reference(const JavaClass& cls) const {
    return CheckedReference(cls.Owner(), cls.RefId(), "class handle");
}

jobject JniRuntime::Reference(const JavaObject& object) const {
    return CheckedReference(object.Owner(), object.RefId(), "object handle");
}

// An empty class handle is refused here, because JNI lookups on a null class are not allowed.
// Object handles are let through as null, and Invoke reports a null target with the method's name.
jclass JniRuntime::ClassOf(const JavaClass& cls) const {
    if (!cls) Throw("java.lang.NullPointerException", "empty class handle");
    return static_cast<jclass>(Reference(cls));
}

// Does nothing when no exception is pending. Otherwise it collects the class name, message and
// stack trace and throws them as a JavaException; it must follow a JNI call that may have thrown
// before the next ordinary one is made.
void JniRuntime::ThrowIfPending(JNIEnv* env) const {
    if (!env->ExceptionCheck()) return;
    jthrowable thrown = env->ExceptionOccurred();
    // Cleared first, since the calls below aren't allowed while it is pending; `thrown` still
    // refers to it.
    env->ExceptionClear();
    LocalFrame frame(env, 16);
    // Describing it runs Java code, which may throw too (out of memory); what is known then stays.
    const auto failed = [env] {
        if (!env->ExceptionCheck()) return false;
        env->ExceptionClear();
        return true;
    };
    // These values stay for a part that can't be read, so a failing getMessage still leaves the
    // class name.
    std::string javaClass = "java.lang.Throwable", message, stackTrace;
    jclass cls = env->GetObjectClass(thrown);
    auto name = static_cast<jstring>(env->CallObjectMethod(cls, classGetName_));
    if (!failed()) javaClass = Utf8(env, name);
    auto text = static_cast<jstring>(env->CallObjectMethod(thrown, getMessage_));
    if (!failed()) message = Utf8(env, text);
    jobject writer = env->NewObject(stringWriterClass_, stringWriterInit_);
    // failed() both tests and clears, so it has to stand between one Java call and the next.
    jobject printer = failed() ? nullptr : env->NewObject(printWriterClass_, printWriterInit_, writer);
    if (printer != nullptr && !failed()) {
        env->CallVoidMethod(thrown, printStackTrace_, printer);
        // Pushes what the PrintWriter may still hold into the StringWriter before its text is
        // read.
        if (!failed()) env->CallVoidMethod(printer, flush_);
        auto trace = static_cast<jstring>(failed() ? nullptr : env->CallObjectMethod(writer, toString_));
        if (!failed()) stackTrace = Utf8(env, trace);
        while (!stackTrace.empty() && (stackTrace.back() == '\n' || stackTrace.back() == '\r')) stackTrace.pop_back();
    }
    // This reference was made before the frame was pushed, so popping the frame wouldn't free it.
    env->DeleteLocalRef(thrown);
    throw JavaException(std::move(javaClass), std::move(message), std::move(stackTrace));
}

// ---- the bridge ----

JavaClass JniRuntime::FindClass(std::string_view className) {
    JNIEnv* env = Env();
    LocalFrame frame(env, 8);
    jstring name = NewJavaString(env, className);
    ThrowIfPending(env);
    jobject cls = env->CallStaticObjectMethod(classClass_, forName_, name, JNI_TRUE, classLoader_);
    ThrowIfPending(env);  // ClassNotFoundException, or the class's initialiser failing
    return IssueClass(env, cls);
}

// Finds a public static field, inherited ones included, and checks its type before handing out the
// ID: reading a field through the wrong JNI getter is undefined.
jfieldID JniRuntime::StaticField(JNIEnv* env, jclass cls, std::string_view name, FieldKind kind) const {
    // Throws on each call, so the code after a use of it runs only with a field that was found.
    const auto missing = [&] {
        Throw("java.lang.NoSuchFieldError", std::string("no static ") + (kind == FieldKind::Int ? "int" : "object") +
                                                " field " + std::string(name) + " in " + ClassName(env, cls));
    };
    jstring fieldName = NewJavaString(env, name);
    ThrowIfPending(env);
    jobject field = env->CallObjectMethod(cls, getField_, fieldName);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();  // NoSuchFieldException
        missing();
    }
    const jint modifiers = env->CallIntMethod(field, fieldGetModifiers_);
    ThrowIfPending(env);
    auto type = static_cast<jclass>(env->CallObjectMethod(field, fieldGetType_));
    ThrowIfPending(env);
    // An int field must be exactly int: short and Integer don't fit. An object field may have any
    // type that isn't primitive, arrays included.
    const bool fits = kind == FieldKind::Int ? env->IsSameObject(type, intClass_) == JNI_TRUE
                                             : env->CallBooleanMethod(type, isPrimitive_) == JNI_FALSE;
    ThrowIfPending(env);
    if ((modifiers & kStaticModifier) == 0 || !fits) missing();
    return env->FromReflectedField(field);
}

// A field that holds null gives an empty handle, not an error.
JavaObject JniRuntime::GetStaticObjectField(const JavaClass& cls, std::string_view field) {
    jclass c = ClassOf(cls);
    JNIEnv* env = Env();
    LocalFrame frame(env, 16);
    jfieldID id = StaticField(env, c, field, FieldKind::Object);
    jobject value = env->GetStaticObjectField(c, id);
    ThrowIfPending(env);
    return IssueObject(env, value);
}

int32_t JniRuntime::GetStaticIntField(const JavaClass& cls, std::string_view field) {
    jclass c = ClassOf(cls);
    JNIEnv* env = Env();
    LocalFrame frame(env, 16);
    jfieldID id = StaticField(env, c, field, FieldKind::Int);
    const jint value = env->GetStaticIntField(c, id);
    ThrowIfPending(env);
    return value;
}

JavaObject JniRuntime::CallStaticObjectMethod(const JavaClass& cls, std::string_view method, const JavaArgs& args) {
    // Checked before Env, so an empty handle is reported without attaching the thread.
    jclass c = ClassOf(cls);
    JNIEnv* env = Env();
    LocalFrame frame(env, 16);
    // The global reference is made while the frame is still open; the local result ends when
    // `frame` is destroyed on return.
    return IssueObject(env, Invoke(CallKind::Static, c, nullptr, method, args));
}

JavaObject JniRuntime::CallObjectMethod(const JavaObject& target, std::string_view method, const JavaArgs& args) {
    // May be null for an empty handle; Invoke rejects it.
    jobject self = Reference(target);
    JNIEnv* env = Env();
    LocalFrame frame(env, 16);
    return IssueObject(env, Invoke(CallKind::Object, nullptr, self, method, args));
}

void JniRuntime::CallVoidMethod(const JavaObject& target, std::string_view method, const JavaArgs& args) {
    jobject self = Reference(target);
    JNIEnv* env = Env();
    LocalFrame frame(env, 16);
    Invoke(CallKind::Void, nullptr, self, method, args);
}

// A new local Java array of the values: long[] or int[].
template <typename Value, typename Array, typename Element>
Array JniRuntime::NewArray(JNIEnv* env, std::span<const Value> values, Array (JNIEnv::*make)(jsize),
                           void (JNIEnv::*fill)(Array, jsize, jsize, const Element*)) const {
    // The fixed-width C++ type and the JNI type can be different types of one width, so the
    // pointer is reinterpreted; that needs equal sizes.
    static_assert(sizeof(Value) == sizeof(Element));
    const auto size = static_cast<jsize>(values.size());
    Array array = (env->*make)(size);
    // A failed allocation leaves an OutOfMemoryError pending and no array to fill.
    ThrowIfPending(env);
    (env->*fill)(array, 0, size, reinterpret_cast<const Element*>(values.data()));
    ThrowIfPending(env);
    return array;
}

// Runs inside the caller's local frame; the result is a local reference of that frame.
jobject JniRuntime::Invoke(CallKind kind, jclass cls, jobject self, std::string_view method, const JavaArgs& args) {
    // Turns the arguments into JNI values, picks the method that fits them, calls it and reports
    // what it throws. The order matters: the choice of method looks at the converted objects, not
    // only at their declared kinds.
    JNIEnv* env = Env();
    // One slot per argument in the same order; FindMethod and Signature index both lists together.
    std::vector<jvalue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        const JavaArg::Value& arg = args[i].value;
        switch (args[i].Type()) {
            case JavaType::Long: values[i].j = std::get<int64_t>(arg); break;
            case JavaType::Int: values[i].i = std::get<int32_t>(arg); break;
            case JavaType::LongArray:
                values[i].l = NewArray(env, std::get<std::span<const int64_t>>(arg), &JNIEnv::NewLongArray,
                                       &JNIEnv::SetLongArrayRegion);
                break;
            case JavaType::IntArray:
                values[i].l = NewArray(env, std::get<std::span<const int32_t>>(arg), &JNIEnv::NewIntArray,
                                       &JNIEnv::SetIntArrayRegion);
                break;
            case JavaType::String:
                values[i].l = NewJavaString(env, std::get<std::string_view>(arg));
                ThrowIfPending(env);
                break;
            case JavaType::Object: {
                const auto& ref = std::get<JavaArg::ObjectRef>(arg);
                // An empty reference becomes null, which Fits accepts for any parameter that isn't
                // primitive.
                values[i].l = CheckedReference(ref.owner, ref.ref, "object argument");
                break;
            }
        }
    }

    if (kind != CallKind::Static) {
        if (self == nullptr) Throw("java.lang.NullPointerException", std::string(method) + " called on a null object");
        // The object's runtime class is searched, so a method that only the subclass declares is
        // found too.
        cls = env->GetObjectClass(self);
    }
    jmethodID id = FindMethod(env, cls, method, kind, args, values.data());
    jobject result = nullptr;
    // The JNI function must match the method's return type. FindMethod has ensured that: void for
    // Void, an object or array for the other two.
    switch (kind) {
        case CallKind::Static: result = env->CallStaticObjectMethodA(cls, id, values.data()); break;
        case CallKind::Object: result = env->CallObjectMethodA(self, id, values.data()); break;
        case CallKind::Void: env->CallVoidMethodA(self, id, values.data()); break;
    }
    // An exception thrown by the Java method itself surfaces here.
    ThrowIfPending(env);
    return result;
}

// Works in two passes: first it collects the public methods that fit by name, staticness, return
// type and arguments, then it picks the most specific. With print(Object) and print(String) and a
// String argument both fit; String is assignable to Object but not the reverse, so print(String)
// wins. No winner, or a tie, throws NoSuchMethodError.
jmethodID JniRuntime::FindMethod(JNIEnv* env, jclass cls, std::string_view name, CallKind kind, const JavaArgs& args,
                                 const jvalue* values) const {
    struct Candidate {
        jobject method;
        jobjectArray parameters;
    };
    // Includes inherited public methods; those that aren't public are not found.
    auto methods = static_cast<jobjectArray>(env->CallObjectMethod(cls, getMethods_));
    ThrowIfPending(env);
    std::vector<Candidate> fitting;
    const jsize count = env->GetArrayLength(methods);
    for (jsize i = 0; i < count; ++i) {
        jobject method = env->GetObjectArrayElement(methods, i);
        ThrowIfPending(env);
        auto methodName = static_cast<jstring>(env->CallObjectMethod(method, methodGetName_));
        ThrowIfPending(env);
        const bool named = Utf8(env, methodName) == name;
        // References are dropped as the loop goes, because a class may have far more methods than
        // the caller's frame has guaranteed room for.
        env->DeleteLocalRef(methodName);
        if (!named) {
            env->DeleteLocalRef(method);
            continue;
        }
        const bool isStatic = (env->CallIntMethod(method, methodGetModifiers_) & kStaticModifier) != 0;
        ThrowIfPending(env);
        // An override with a narrower return type brings a bridge method with the same parameters;
        // counting both would make the call ambiguous.
        const bool bridge = env->CallBooleanMethod(method, isBridge_) == JNI_TRUE;
        ThrowIfPending(env);
        auto returned = static_cast<jclass>(env->CallObjectMethod(method, getReturnType_));
        ThrowIfPending(env);
        auto parameters = static_cast<jobjectArray>(env->CallObjectMethod(method, getParameterTypes_));
        ThrowIfPending(env);
        // void counts as primitive in reflection, so a void method doesn't fit a call that wants
        // an object.
        const bool returnFits = kind == CallKind::Void ? env->IsSameObject(returned, voidClass_) == JNI_TRUE
                                                       : env->CallBooleanMethod(returned, isPrimitive_) == JNI_FALSE;
        ThrowIfPending(env);
        env->DeleteLocalRef(returned);
        // The parameter count is compared before the loop, which then reads `parameters` at each
        // argument's index.
        bool fits = !bridge && isStatic == (kind == CallKind::Static) && returnFits &&
                    env->GetArrayLength(parameters) == static_cast<jsize>(args.size());
        for (size_t k = 0; fits && k < args.size(); ++k) {
            auto parameter = static_cast<jclass>(env->GetObjectArrayElement(parameters, static_cast<jsize>(k)));
            ThrowIfPending(env);
            fits = Fits(env, parameter, args[k], values[k]);
            env->DeleteLocalRef(parameter);
        }
        if (fits) {
            // These two references are kept: the second pass compares the parameters, and the
            // method ID comes from the method.
            fitting.push_back({method, parameters});
        } else {
            env->DeleteLocalRef(parameters);
            env->DeleteLocalRef(method);
        }
    }

    // The most specific: every parameter assignable to the same parameter of every other.
    const auto atLeastAsSpecific = [&](const Candidate& a, const Candidate& b) {
        for (size_t k = 0; k < args.size(); ++k) {
            auto pa = static_cast<jclass>(env->GetObjectArrayElement(a.parameters, static_cast<jsize>(k)));
            ThrowIfPending(env);
            auto pb = static_cast<jclass>(env->GetObjectArrayElement(b.parameters, static_cast<jsize>(k)));
            ThrowIfPending(env);
            const bool assignable = env->IsAssignableFrom(pa, pb) == JNI_TRUE;
            env->DeleteLocalRef(pa);
            env->DeleteLocalRef(pb);
            if (!assignable) return false;
        }
        return true;
    };
    // A lone fitting method wins unopposed. With f(Object, String) and f(String, Object) and two
    // Strings, each loses on one parameter, so the list stays empty and the call is ambiguous.
    std::vector<const Candidate*> best;
    for (const Candidate& a : fitting) {
        bool most = true;
        for (const Candidate& b : fitting) most = most && (&a == &b || atLeastAsSpecific(a, b));
        if (most) best.push_back(&a);
    }
    if (best.size() == 1) return env->FromReflectedMethod(best.front()->method);

    // The text is built only once the search has failed, so a successful call doesn't pay for it.
    const std::string call = std::string(name) + Signature(env, args, values);
    if (!fitting.empty()) {
        Throw("java.lang.NoSuchMethodError",
              "more than one method " + call + " fits in " + ClassName(env, cls) + " and none is the most specific");
    }
    switch (kind) {
        case CallKind::Static:
            Throw("java.lang.NoSuchMethodError",
                  "no static method " + call + " returning an object in " + ClassName(env, cls));
        case CallKind::Object:
            Throw("java.lang.NoSuchMethodError", "no method " + call + " returning an object in " + ClassName(env, cls));
        // Leaves the switch for the throw below it, which words the void case.
        case CallKind::Void: break;
    }
    Throw("java.lang.NoSuchMethodError", "no void method " + call + " in " + ClassName(env, cls));
}

// Numbers must match exactly, with no widening: an int argument doesn't fit a long parameter,
// since only the `i` member of the jvalue was filled. Arrays and strings fit any parameter they
// can be assigned to, so a String also fits Object or CharSequence.
bool JniRuntime::Fits(JNIEnv* env, jclass parameter, const JavaArg& arg, const jvalue& value) const {
    switch (arg.Type()) {
        case JavaType::Long: return env->IsSameObject(parameter, longClass_) == JNI_TRUE;
        case JavaType::Int: return env->IsSameObject(parameter, intClass_) == JNI_TRUE;
        case JavaType::LongArray: return env->IsAssignableFrom(longArrayClass_, parameter) == JNI_TRUE;
        case JavaType::IntArray: return env->IsAssignableFrom(intArrayClass_, parameter) == JNI_TRUE;
        case JavaType::String: return env->IsAssignableFrom(stringClass_, parameter) == JNI_TRUE;
        case JavaType::Object: {
            // JNI's IsInstanceOf answers true for null with any class, so null is handled apart
            // and refused only for primitive parameters.
            if (value.l != nullptr) return env->IsInstanceOf(value.l, parameter) == JNI_TRUE;
            const bool primitive = env->CallBooleanMethod(parameter, isPrimitive_) == JNI_TRUE;
            ThrowIfPending(env);
            return !primitive;
        }
    }
    return false;
}

// Serves error messages, so a failure here gives "?" and doesn't replace the error being reported.
std::string JniRuntime::ClassName(JNIEnv* env, jclass cls) const {
    auto name = static_cast<jstring>(env->CallObjectMethod(cls, classGetName_));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "?";
    }
    std::string text = Utf8(env, name);
    env->DeleteLocalRef(name);
    return text;
}

// "(long, int)", "(java.lang.String)", "(android.os.VibrationEffect)", "(null)", as the stand-in
// runtime writes it.
std::string JniRuntime::Signature(JNIEnv* env, const JavaArgs& args, const jvalue* values) const {
    std::string text = "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) text += ", ";
        if (args[i].Type() != JavaType::Object) {
            text += javabridge::JavaTypeName(args[i].Type());
        } else if (values[i].l == nullptr) {
            text += "null";
        } else {
            // Shows the object's runtime class, the one Fits tested, which may be narrower than
            // the type the caller had in mind.
            jclass cls = env->GetObjectClass(values[i].l);
            text += ClassName(env, cls);
            env->DeleteLocalRef(cls);
        }
    }
    return text + ")";
}

}  // namespace platform::jni
