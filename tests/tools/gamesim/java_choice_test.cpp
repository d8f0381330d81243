#include <gtest/gtest.h>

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

}  // namespace

TEST(JavaChoice, EveryShippedScenarioLeavesTheSameTraceOnTheJvmAsOnTheStandInRuntime) {
    if (NO_JVM_TESTS_BECAUSE[0] != '\0') GTEST_SKIP() << NO_JVM_TESTS_BECAUSE;
    int played = 0;
    for (const auto& file : test_support::ShippedFiles()) {
        SCOPED_TRACE(file.filename().string());
        const auto load = sim::LoadScenarioFile(file.string());
        ASSERT_TRUE(load) << load.error;
        engine::MemoryKeyValueStore standInStore, jvmStore;
        const auto standIn = gamesim::PlaySession(standInStore, *load.scenario, {}, gamesim::JavaChoice::StandIn);
        const auto jvm = gamesim::PlaySession(jvmStore, *load.scenario, {}, gamesim::JavaChoice::Jvm);
        EXPECT_GT(VibrationsOnTheJvm(), 0) << "the session's vibrations went through the JVM";
        EXPECT_EQ(JsonLines(jvm->trace), JsonLines(standIn->trace));
        ++played;
    }
    EXPECT_GE(played, 6);
}
