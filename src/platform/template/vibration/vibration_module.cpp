/*
 * Passes vibration requests to one platform wrapper and keeps a record of them. The state sits in
 * one per-run object, and every play goes through StartedWrapper, which builds the wrapper on
 * first need. Each play then checks the switch, appends its record and calls the wrapper, in that
 * order.
 */
#include "platform/template/vibration/vibration_module.h"

#include <utility>

#include "platform/engine/class_state.h"
#include "platform/engine/log.h"
#include "platform/engine/text.h"

namespace tmpl {

namespace {

struct VibrationModuleState {
    VibrationModule::WrapperFactory factory;
    std::unique_ptr<HapticWrapper> wrapper;
    bool enabled = true;
    std::vector<HapticPlay> plays;
};

VibrationModuleState& State() { return engine::ClassState<VibrationModuleState>::Get(); }

HapticWrapper& StartedWrapper() {
    VibrationModuleState& state = State();
    // The stored wrapper marks the start as done, so Initialise and the built-in registration run
    // once, with Initialise first as HapticWrapper's contract asks.
    if (!state.wrapper) {
        if (state.factory) state.wrapper = state.factory();
        if (!state.wrapper) state.wrapper = std::make_unique<HapticWrapper>();
        state.wrapper->Initialise();
        state.wrapper->RegisterPattern(VibrationModule::LightPattern());
    }
    return *state.wrapper;
}

std::string_view PresetName(HapticPreset preset) {
    switch (preset) {
        case HapticPreset::Light: return "light";
        case HapticPreset::Medium: return "medium";
        case HapticPreset::Hard: return "hard";
    }
    return "?";
}

}  // namespace

std::string HapticPlay::ToString() const {
    switch (kind) {
        case Kind::Preset: return std::string(PresetName(preset));
        case Kind::OneShot:
            return "one-shot " + engine::TextForm::Number(duration) + " s at " + engine::TextForm::Number(intensity);
        case Kind::Pattern: return "pattern " + patternID;
    }
    return "?";
}

void VibrationModule::SetWrapperFactory(WrapperFactory factory) {
    VibrationModuleState& state = State();
    // Tests the wrapper, not the factory: until the first use, a second call simply replaces the
    // factory set before.
    if (state.wrapper) {
        engine::Log::Warning("[Haptic]: The vibration module is already running; the new wrapper factory is ignored.");
        return;
    }
    state.factory = std::move(factory);
}

void VibrationModule::Play(HapticPreset preset) {
    // Comes before the switch is tested, so a play while vibration is off still makes and
    // initialises the wrapper, though nothing is recorded or played.
    HapticWrapper& wrapper = StartedWrapper();
    VibrationModuleState& state = State();
    if (!state.enabled) return;
    const PresetValues values = ValuesOf(preset);
    state.plays.push_back(HapticPlay{HapticPlay::Kind::Preset, preset, values.duration, values.intensity, {}});
    wrapper.Play(values.duration, values.intensity);
}

void VibrationModule::Play(float duration, float intensity) {
    HapticWrapper& wrapper = StartedWrapper();
    VibrationModuleState& state = State();
    if (!state.enabled) return;
    // Light only fills the unused preset field. ToString skips it, but the defaulted equality
    // compares it, so an expected one-shot record must hold Light too.
    state.plays.push_back(HapticPlay{HapticPlay::Kind::OneShot, HapticPreset::Light, duration, intensity, {}});
    wrapper.Play(duration, intensity);
}

void VibrationModule::PlayPattern(const std::string& patternID) {
    HapticWrapper& wrapper = StartedWrapper();
    VibrationModuleState& state = State();
    if (!state.enabled) return;
    state.plays.push_back(HapticPlay{HapticPlay::Kind::Pattern, HapticPreset::Light, 0.0f, 0.0f, patternID});
    wrapper.Play(patternID);
}

void VibrationModule::RegisterPattern(const HapticPattern& pattern) { StartedWrapper().RegisterPattern(pattern); }

void VibrationModule::SetEnabled(bool enabled) { State().enabled = enabled; }

bool VibrationModule::IsEnabled() { return State().enabled; }

// Returns the live list: later plays extend it and ClearPlays empties it, so a caller that needs a
// fixed picture must copy it.
const std::vector<HapticPlay>& VibrationModule::Plays() { return State().plays; }

std::vector<std::string> VibrationModule::PlayLog() {
    std::vector<std::string> log;
    for (const HapticPlay& play : State().plays) log.push_back(play.ToString());
    return log;
}

void VibrationModule::ClearPlays() { State().plays.clear(); }

HapticWrapper& VibrationModule::Wrapper() { return StartedWrapper(); }

VibrationModule::PresetValues VibrationModule::ValuesOf(HapticPreset preset) {
    switch (preset) {
        case HapticPreset::Light: return {0.05f, 0.0f};
        case HapticPreset::Medium: return {0.08f, 0.4f};
        case HapticPreset::Hard: return {0.12f, 0.6f};
    }
    return {};
}

// HapticPreset::Light does not use this pattern: it goes out as a plain 0.05 s play, while
// PlayPattern("light") asks for this 0.3 s event.
HapticPattern VibrationModule::LightPattern() {
    return HapticPattern{std::string(kLightPatternID), {HapticEvent{1.0f, 0.0f, 0.0f, 0.3f}}};
}

}  // namespace tmpl
