#pragma once
// Text between C++ (UTF-8) and Java (UTF-16). JNI's own "UTF" functions use modified UTF-8, which
// differs for NUL and for characters beyond the 16-bit range, so the bridge converts itself.

#include <jni.h>

#include <string>
#include <string_view>

namespace platform::jni {

// A new local reference to a Java string; bytes that are not UTF-8 become U+FFFD. Null when Java
// is out of memory (an exception is then pending).
jstring NewJavaString(JNIEnv* env, std::string_view utf8);

// The string's text in UTF-8; empty for null. Unpaired surrogates become U+FFFD.
std::string Utf8(JNIEnv* env, jstring text);

}  // namespace platform::jni
