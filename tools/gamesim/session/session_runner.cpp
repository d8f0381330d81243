#include "gamesim/session/session_runner.h"

#include <memory>

#include "ads/mediation/max_ads_manager.h"
#include "gamesim/session/ad_decision_recorder.h"
#include "gamesim/session/cover_recorder.h"
#include "gamesim/session/scene_screen.h"
#include "gamesim/session/session_scene.h"
#include "platform/engine/memory_key_value_store.h"
#include "platform/engine/sqlite_key_value_store.h"
#include "sim/jvm/jvm_phone.h"
#include "sim/jvm/stand_in_java_vm.h"
#include "sim/scenario/session_host.h"
#include "gamesim/player/player.h"
#include "startup/user_data.h"

namespace gamesim {

namespace {

// Makes the user record say the device has started at least `earlierSessions` times before
// this start, and returns the number this app start will have on the store.
int PrepareStore(engine::KeyValueStore& store, int earlierSessions) {
    engine::Engine peek(store);
    UserData::Load(false);
    const int stored = UserData::current().sessionCount - 1;  // the load counted this run
    if (stored >= earlierSessions) return stored + 1;
    UserData::current().sessionCount = earlierSessions;
    UserData::Save();
    return earlierSessions + 1;
}

// What the report counted of the ads the player met.
void CountShows(const SessionSummary& summary, PlayOutcome& play) {
    play.forcedAds = summary.TotalsOf("interstitial").shows + summary.TotalsOf("app_open").shows;
    play.rewardedShows = summary.TotalsOf("rewarded").shows;
    const PlacementSummary* collapsible = summary.Find("banner", "bottom_collapsible");
    play.collapsibleShows = collapsible ? collapsible->shows : 0;
}

}  // namespace

std::unique_ptr<SessionResult> PlaySession(engine::KeyValueStore& store, const sim::Scenario& scenario,
                                           const SessionSource& source, JavaChoice java) {
    std::unique_ptr<sim::JvmPhone> phone;
    if (java == JavaChoice::Jvm) phone = std::make_unique<sim::JvmPhone>();
    const int session = PrepareStore(store, scenario.device.earlierSessions);
    // The player draws from the app start's own seed, as its SDKs do. An agent plays only the
    // actions that are not a player's; the report reads the session as it was played.
    const std::unique_ptr<Player> player = Player::For(scenario.player, sim::SessionSeed(scenario.seed, session));
    std::optional<sim::Scenario> agentScenario;
    if (scenario.player.IsAgent()) {
        agentScenario = scenario;
        std::erase_if(agentScenario->actions, [&](const sim::ScenarioAction& a) { return !player->HostPlays(a); });
    }
    const sim::Scenario& played = agentScenario ? *agentScenario : scenario;
    auto result = std::make_unique<SessionResult>();
    result->trace.Add("header", {{"program", "gamesim"},
                                 {"version", kGamesimVersion},
                                 {"scenario", scenario.name},
                                 {"file", source.scenarioFile},
                                 {"seed", scenario.seed},
                                 {"session", session},
                                 {"store", source.store}});
    result->report = std::make_unique<SessionReport>(played, result->trace, source.scenarioFile, session);
    SessionReport& report = *result->report;
    result->trace.onRecord = [&report](const sim::TraceRecord& record) { report.OnTraceRecord(record); };
    {
        sim::SessionHost host(store, played, result->trace, session, phone ? &phone->Java() : nullptr);
        // The program's configuration may give the mediation SDK another account key.
        if (scenario.mediationSdkKey) MAXAdsManager::Settings().maxSdkKey = *scenario.mediationSdkKey;
        report.Attach();
        AdDecisionRecorder decisions(result->trace);
        CoverRecorder cover(result->trace);
        std::unique_ptr<SessionScene> scene = SessionScene::Build(host);
        cover.AfterFrame(scene->Cover());
        report.AfterFrame(scene->Cover());
        SceneScreen screen(host, *scene, result->trace);
        // The script's player has no turn of its own (the host plays its actions): a frame
        // does not call it.
        sim::SessionHost::PlayerTurn turn;
        if (scenario.player.IsAgent()) turn = [&] { return player->Turn(screen); };
        host.Run([&scene](const sim::ScenarioAction& action) { return scene->Perform(action); },
                 [&] {
                     decisions.AfterFrame();
                     const LoadingView* loading = scene->Cover();
                     cover.AfterFrame(loading);
                     report.AfterFrame(loading);
                     player->AfterFrame(screen);
                 },
                 [&scene] { return scene->Covered(); }, turn);
        result->play = player->Outcome();
        const bool interstitialOnScreen = host.Mediation().IsOnScreen(sdk::FullScreenFormat::Interstitial);
        result->trace.onRecord = nullptr;
        report.Checks().Finish(interstitialOnScreen, host.Engine().GetClock().RealTime());
        report.Finish(host.Quitted(), host.ActionsRun(), scene->TapTargets(),
                      scenario.player.IsAgent() ? std::optional<EndReason>(result->play.endReason) : std::nullopt);
        // What a report read back from the trace needs to end the session as this one did.
        nlohmann::ordered_json end = {{"event", "end"},
                                      {"scenario", scenario.name},
                                      {"seed", scenario.seed},
                                      {"expect_errors", scenario.expectErrors},
                                      {"session", session},
                                      {"quitted", host.Quitted()},
                                      {"interstitial_on_screen", interstitialOnScreen}};
        end.update(report.EndRecordFields());
        result->trace.Add("session", std::move(end));
        result->realSeconds = host.Engine().GetClock().RealTime();
        CountShows(report.Summary(), result->play);
    }
    result->trace.onRecord = nullptr;
    return result;
}

}  // namespace gamesim
