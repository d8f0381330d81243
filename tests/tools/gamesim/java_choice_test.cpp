#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gamesim/session/session_runner.h"
#include "jni/jni_runtime.h"
#include "platform/engine/memory_key_value_store.h"
#include "sim/jvm/stand_in_java_vm.h"
#include "sim/scenario/scenario.h"
#include "support/shipped_scenarios.h"

namespace {

using platform::javabridge::JavaClass;
using platform::javabridge::JavaObject;

std::string JsonLines(const sim::Trace& trace) {
    std::ostringstream out;
    trace.WriteJsonLines(out);
    return out.str();
}

// How many vibrations the Java stand-ins of the JVM recorded since the last phone started.
int VibrationsOnTheJvm() {
    platform::jni::JniRuntime java(sim::StandInJavaVm().vm);
    JavaClass phone = java.FindClass("com.survivalgame.sim.StandInPhone");
    JavaObject vibrations = java.CallStaticObjectMethod(phone, "vibrations", {});
    return java.Env()->GetArrayLength(static_cast<jarray>(java.Reference(vibrations)));
}

// What the dynamic loader says it loaded for one gamesim run (and what the run wrote to its
// error stream).
std::string LoaderReport(const std::string& args) {
    const std::filesystem::path report =
        std::filesystem::temp_directory_path() / ("gamesim_loader_" + std::to_string(::getpid()));
    // The loader writes its LD_DEBUG output to standard error, so that stream is kept and standard
    // output dropped.
    const std::string command =
        "LD_DEBUG=files " + std::string(GAMESIM_BINARY) + " " + args + " >/dev/null 2>" + report.string();
    const int status = std::system(command.c_str());
    std::ifstream in(report);
    std::ostringstream text;
    text << in.rdbuf();
    std::filesystem::remove(report);
    // On failure the raw status heads the text, so it shows up in the failed check's message.
    return status == 0 ? text.str() : "exit status " + std::to_string(status) + ": " + text.str();
}

}  // namespace

TEST(JavaChoice, OnlyASessionOnTheJvmLoadsTheJvmLibrary) {
    const std::string session = "run --store :memory: --quiet --duration 2";
#if !defined(__SANITIZE_ADDRESS__)  // that build links the library (see CMakeLists.txt)
    const std::string standIn = LoaderReport(session);
    // Finding libc.so proves the loader report was written; without that, the absence of libjvm
    // below would prove nothing.
    EXPECT_NE(standIn.find("libc.so"), std::string::npos) << standIn;
    EXPECT_EQ(standIn.find("libjvm"), std::string::npos) << "the stand-in runtime needs no JVM";
#endif
    if (NO_JVM_TESTS_BECAUSE[0] != '\0') GTEST_SKIP() << NO_JVM_TESTS_BECAUSE;
    const std::string jvm = LoaderReport(session + " --java jvm");
    EXPECT_NE(jvm.find("libjvm"), std::string::npos) << jvm.substr(0, 2000);
}

TEST(JavaChoice, EveryShippedScenarioLeavesTheSameTraceOnTheJvmAsOnTheStandInRuntime) {
    if (NO_JVM_TESTS_BECAUSE[0] != '\0') GTEST_SKIP() << NO_JVM_TESTS_BECAUSE;
    int played = 0;
    for (const auto& file : test_support::ShippedFiles()) {
        SCOPED_TRACE(file.filename().string());
        const auto load = sim::LoadScenarioFile(file.string());
        ASSERT_TRUE(load) << load.error;
        // Separate stores, so the second session does not start from what the first one saved.
        engine::MemoryKeyValueStore standInStore, jvmStore;
        const auto standIn = gamesim::PlaySession(standInStore, *load.scenario, {}, gamesim::JavaChoice::StandIn);
        const auto jvm = gamesim::PlaySession(jvmStore, *load.scenario, {}, gamesim::JavaChoice::Jvm);
        EXPECT_GT(VibrationsOnTheJvm(), 0) << "the session's vibrations went through the JVM";
        EXPECT_EQ(JsonLines(jvm->trace), JsonLines(standIn->trace));
        ++played;
    }
    // An empty list of files would otherwise pass without comparing anything.
    EXPECT_GE(played, 6);
}
