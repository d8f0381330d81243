/*
 * Drives the static vibration module through a wrapper that records its calls, and checks both
 * what reaches the wrapper and what the module notes as played. The first play builds the wrapper
 * from the factory in force, initialises it and registers one pattern; later plays reuse it. The
 * order of factory, switch and play calls therefore matters until the app restarts. The recorded
 * calls and the wrapper count live in the fixture, so they carry on across a restart and show both
 * runs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/engine/text.h"
#include "platform/template/vibration/haptic_wrapper.h"
#include "platform/template/vibration/vibration_module.h"
#include "support/engine_fixture.h"

namespace {

using tmpl::HapticPattern;
using tmpl::HapticPreset;
using tmpl::HapticWrapper;
using tmpl::VibrationModule;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes every call it gets into a list the test keeps.
class RecordingWrapper : public HapticWrapper {
public:
    // The list belongs to the fixture and is held by reference, so it must outlive the wrapper.
    explicit RecordingWrapper(std::vector<std::string>& calls) : calls(calls) {}

    void Initialise() override { calls.push_back("Initialise"); }
    void Play(float duration, float intensity) override {
        // The engine's text form writes 0.05f as 0.05 and 0.0f as 0, and the expected strings rely
        // on that.
        calls.push_back("Play " + engine::TextForm::Number(duration) + " " + engine::TextForm::Number(intensity));
    }
    void Play(const std::string& patternID) override { calls.push_back("Play " + patternID); }
    void RegisterPattern(const HapticPattern& pattern) override {
        calls.push_back("RegisterPattern " + pattern.id);
        // The call list keeps only the id, so the events are checked through this copy.
        patterns.push_back(pattern);
    }

    std::vector<std::string>& calls;
    std::vector<HapticPattern> patterns;
};

class VibrationModuleTest : public EngineTest {
protected:
    // Makes the module build RecordingWrappers, counting how many.
    void UseRecordingWrapper() {
        // The lambda captures the fixture, so the factory must not run once the test object is
        // gone.
        VibrationModule::SetWrapperFactory([this] {
            ++wrappersMade;
            return std::make_unique<RecordingWrapper>(calls);
        });
    }
    // The reference cast throws std::bad_cast when the module holds some other wrapper, which
    // fails the test at once.
    RecordingWrapper& Recording() { return dynamic_cast<RecordingWrapper&>(VibrationModule::Wrapper()); }

    std::vector<std::string> calls;
    int wrappersMade = 0;
};

TEST_F(VibrationModuleTest, OneWrapperIsMadeOnFirstUseThenInitialisedAndGivenTheLightPattern) {
    UseRecordingWrapper();
    VibrationModule::SetEnabled(true);
    EXPECT_EQ(wrappersMade, 0) << "the switch is no use of the wrapper";

    VibrationModule::Play(HapticPreset::Light);
    VibrationModule::Play(HapticPreset::Medium);
    VibrationModule::Play(HapticPreset::Hard);
    VibrationModule::PlayPattern("light");
    VibrationModule::Play(0.2f, 0.5f);

    EXPECT_EQ(wrappersMade, 1);
    // Presets arrive as duration and intensity: light is 0.05 s at 0, medium 0.08 s at 0.4 and
    // hard 0.12 s at 0.6.
    EXPECT_THAT(calls, ElementsAre("Initialise", "RegisterPattern light", "Play 0.05 0", "Play 0.08 0.4",
                                   "Play 0.12 0.6", "Play light", "Play 0.2 0.5"));
    const std::vector<HapticPattern>& patterns = Recording().patterns;
    ASSERT_EQ(patterns.size(), 1u);
    ASSERT_EQ(patterns[0].events.size(), 1u);
    const tmpl::HapticEvent& event = patterns[0].events[0];
    EXPECT_EQ(event.intensity, 1.0f);
    EXPECT_EQ(event.sharpness, 0.0f);
    EXPECT_EQ(event.startTime, 0.0f);
    EXPECT_EQ(event.duration, 0.3f);
    // The play log names what was asked for, while the wrapper's list above shows the values it
    // was turned into.
    EXPECT_THAT(VibrationModule::PlayLog(),
                ElementsAre("light", "medium", "hard", "pattern light", "one-shot 0.2 s at 0.5"));
    EXPECT_THAT(logs->Texts(), IsEmpty());
}

TEST_F(VibrationModuleTest, SwitchedOffInTheSettingsNothingPlaysOrIsRecorded) {
    UseRecordingWrapper();
    EXPECT_TRUE(VibrationModule::IsEnabled());
    VibrationModule::SetEnabled(false);

    VibrationModule::Play(HapticPreset::Light);
    VibrationModule::PlayPattern("light");
    VibrationModule::Play(0.2f, 0.5f);
    // A play while switched off still builds and sets up the wrapper; only the play itself is held
    // back.
    EXPECT_THAT(calls, ElementsAre("Initialise", "RegisterPattern light"));
    EXPECT_THAT(VibrationModule::Plays(), IsEmpty());

    VibrationModule::SetEnabled(true);
    VibrationModule::Play(HapticPreset::Medium);
    // The set-up is already done, so the next call to arrive is the play, and the three refused
    // ones are not made up for.
    EXPECT_EQ(calls.back(), "Play 0.08 0.4");
    EXPECT_THAT(VibrationModule::PlayLog(), ElementsAre("medium"));
}

TEST_F(VibrationModuleTest, WithoutAPlatformWrapperPlaysAreStillRecorded) {
    VibrationModule::Play(HapticPreset::Light);
    VibrationModule::PlayPattern("light");
    // typeid on a reference to a polymorphic object gives its dynamic type, so this holds only for
    // the plain base class and not for one derived from it.
    EXPECT_EQ(typeid(VibrationModule::Wrapper()), typeid(HapticWrapper));
    EXPECT_THAT(VibrationModule::PlayLog(), ElementsAre("light", "pattern light"));
    // The record of a preset also carries the duration and intensity it stands for.
    EXPECT_EQ(VibrationModule::Plays()[0],
              (tmpl::HapticPlay{tmpl::HapticPlay::Kind::Preset, HapticPreset::Light, 0.05f, 0.0f, {}}));

    VibrationModule::ClearPlays();
    EXPECT_THAT(VibrationModule::Plays(), IsEmpty());
    EXPECT_THAT(logs->Texts(), IsEmpty());
}

TEST_F(VibrationModuleTest, AFactoryThatGivesNothingLeavesTheBaseWrapper) {
    // An empty pointer is a valid answer from a factory: the module falls back to the base wrapper
    // and still records plays.
    VibrationModule::SetWrapperFactory([] { return std::unique_ptr<HapticWrapper>(); });
    VibrationModule::Play(HapticPreset::Hard);
    EXPECT_EQ(typeid(VibrationModule::Wrapper()), typeid(HapticWrapper));
    EXPECT_THAT(VibrationModule::PlayLog(), ElementsAre("hard"));
}

TEST_F(VibrationModuleTest, AFactorySetOnceTheModuleRunsIsIgnoredWithAWarning) {
    // This play already builds the wrapper, so the factory set next comes too late.
    VibrationModule::Play(HapticPreset::Light);
    UseRecordingWrapper();
    VibrationModule::Play(HapticPreset::Light);

    EXPECT_EQ(wrappersMade, 0);
    EXPECT_EQ(typeid(VibrationModule::Wrapper()), typeid(HapticWrapper));
    EXPECT_THAT(logs->Texts(engine::LogLevel::Warning),
                ElementsAre("[Haptic]: The vibration module is already running; the new wrapper factory is ignored."));
}

TEST_F(VibrationModuleTest, EachRunOfTheAppStartsAFreshModule) {
    UseRecordingWrapper();
    VibrationModule::SetEnabled(false);
    VibrationModule::Play(HapticPreset::Light);
    VibrationModule::SetEnabled(true);
    VibrationModule::Play(HapticPreset::Light);

    RestartApp();
    // The switch was on before the restart too, but the emptied play list shows that the module's
    // state is new.
    EXPECT_TRUE(VibrationModule::IsEnabled());
    EXPECT_THAT(VibrationModule::Plays(), IsEmpty());
    UseRecordingWrapper();
    VibrationModule::Play(HapticPreset::Medium);
    EXPECT_EQ(wrappersMade, 2);
    // The first run made two plays but lists one, because the first came while switched off and
    // caused only the set-up.
    EXPECT_THAT(calls, ElementsAre("Initialise", "RegisterPattern light", "Play 0.05 0",  // first run
                                   "Initialise", "RegisterPattern light", "Play 0.08 0.4"));
}

// Exposes the base's guarded call.
struct Guarded : HapticWrapper {
    using HapticWrapper::GuardedCall;
};

TEST_F(VibrationModuleTest, TheGuardedCallLogsTheMessageThenTheExceptionAndReturns) {
    bool ran = false;
    Guarded::GuardedCall("Fine!", [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_THAT(logs->Texts(), IsEmpty());

    Guarded::GuardedCall("Failed to play haptic!", [] { throw std::runtime_error("java.lang.RuntimeException: x"); });
    // An int does not derive from std::exception and has no what(), so a fixed text is logged in
    // place of its message.
    Guarded::GuardedCall("Odd!", [] { throw 42; });
    EXPECT_THAT(logs->Texts(engine::LogLevel::Error),
                ElementsAre("[Haptic]: Failed to play haptic!", "java.lang.RuntimeException: x", "[Haptic]: Odd!",
                            "unknown exception"));
    EXPECT_EQ(logs->Texts().size(), 4u) << "both lines of a pair are errors";
}

}  // namespace
