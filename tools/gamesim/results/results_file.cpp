#include "gamesim/results/results_file.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace gamesim::results {

namespace {

namespace fs = std::filesystem;

// In the file header, so a results file can be told from another SQLite file ("GSRS").
constexpr int32_t kApplicationId = 0x47535253;
// A reader (`gamesim summary` on a file a batch is writing) holds the file for moments only;
// the writer waits for it rather than failing its commit.
constexpr int kBusyTimeoutMs = 10000;

constexpr const char* kSchema = R"(
CREATE TABLE study (
  name TEXT NOT NULL, text TEXT NOT NULL, hash TEXT NOT NULL, version TEXT NOT NULL,
  seed INTEGER NOT NULL, devices INTEGER NOT NULL, sessions_per_device INTEGER NOT NULL,
  variants TEXT NOT NULL, shard_index INTEGER NOT NULL, shard_count INTEGER NOT NULL,
  scenario_text TEXT NOT NULL, horizon_days REAL);
CREATE TABLE remote_values (variant TEXT PRIMARY KEY, served TEXT NOT NULL);
CREATE TABLE devices (device INTEGER PRIMARY KEY);
CREATE TABLE sessions (
  variant TEXT NOT NULL, device INTEGER NOT NULL, session INTEGER NOT NULL, seed INTEGER NOT NULL,
  duration REAL NOT NULL,
  revenue_interstitial REAL NOT NULL, revenue_rewarded REAL NOT NULL, revenue_app_open REAL NOT NULL,
  revenue_banner REAL NOT NULL,
  interstitial_requested INTEGER NOT NULL, interstitial_shown INTEGER NOT NULL,
  interstitial_refused_interval INTEGER NOT NULL, interstitial_refused_unloaded INTEGER NOT NULL,
  interstitial_refused_show_failed INTEGER NOT NULL, interstitial_refused_removed INTEGER NOT NULL,
  rewarded_requested INTEGER NOT NULL, rewarded_shown INTEGER NOT NULL, rewarded_rewarded INTEGER NOT NULL,
  app_open_attempts INTEGER NOT NULL, app_open_shown INTEGER NOT NULL, banner_impressions INTEGER NOT NULL,
  cover_seconds REAL NOT NULL, check_breaches INTEGER NOT NULL, remote_config_throttled INTEGER NOT NULL,
  ad_seconds REAL NOT NULL, forced_ads INTEGER NOT NULL, end_reason TEXT NOT NULL, start_day INTEGER NOT NULL,
  collapsible_shows INTEGER NOT NULL,
  PRIMARY KEY (variant, device, session));
CREATE TABLE placements (
  variant TEXT NOT NULL, device INTEGER NOT NULL, session INTEGER NOT NULL, format TEXT NOT NULL,
  placement TEXT NOT NULL, requests INTEGER NOT NULL, shows INTEGER NOT NULL, revenue REAL NOT NULL,
  PRIMARY KEY (variant, device, session, format, placement));
CREATE TABLE device_outcomes (
  variant TEXT NOT NULL, device INTEGER NOT NULL, draws TEXT NOT NULL, app_starts INTEGER NOT NULL,
  days_active INTEGER NOT NULL, last_start_day INTEGER NOT NULL, churned INTEGER NOT NULL,
  PRIMARY KEY (variant, device));
)";

constexpr const char* kSessionColumns =
    "variant, device, session, seed, duration, revenue_interstitial, revenue_rewarded, revenue_app_open, revenue_banner,"
    " interstitial_requested, interstitial_shown, interstitial_refused_interval, interstitial_refused_unloaded,"
    " interstitial_refused_show_failed, interstitial_refused_removed, rewarded_requested, rewarded_shown,"
    " rewarded_rewarded, app_open_attempts, app_open_shown, banner_impressions, cover_seconds, check_breaches,"
    " remote_config_throttled, ad_seconds, forced_ads, end_reason, start_day, collapsible_shows";
constexpr const char* kPlacementColumns = "variant, device, session, format, placement, requests, shows, revenue";
constexpr const char* kOutcomeColumns = "variant, device, draws, app_starts, days_active, last_start_day, churned";
constexpr const char* kStudyColumns =
    "name, text, hash, version, seed, devices, sessions_per_device, variants, shard_index, shard_count, scenario_text,"
    " horizon_days";

// A prepared statement that finalises itself.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) { ok_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &s_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(s_); }
    explicit operator bool() const { return ok_; }
    Statement& Bind(int i, int64_t v) { sqlite3_bind_int64(s_, i, v); return *this; }
    Statement& Bind(int i, int v) { return Bind(i, static_cast<int64_t>(v)); }
    Statement& Bind(int i, double v) { sqlite3_bind_double(s_, i, v); return *this; }
    Statement& Bind(int i, const std::string& v) { sqlite3_bind_text(s_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT); return *this; }
    Statement& Bind(int i, const std::optional<double>& v) {
        if (v) return Bind(i, *v);
        sqlite3_bind_null(s_, i);
        return *this;
    }
    bool Step() { return sqlite3_step(s_) == SQLITE_ROW; }
    bool Run() {
        const int rc = sqlite3_step(s_);
        sqlite3_reset(s_);
        return rc == SQLITE_DONE;
    }
    int64_t Int(int i) const { return sqlite3_column_int64(s_, i); }
    bool Null(int i) const { return sqlite3_column_type(s_, i) == SQLITE_NULL; }
    double Real(int i) const { return sqlite3_column_double(s_, i); }
    std::string Text(int i) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
        return t ? t : "";
    }

private:
    sqlite3_stmt* s_ = nullptr;
    bool ok_ = false;
};

bool Exec(sqlite3* db, const std::string& sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

SessionRow ReadSession(const Statement& s) {
    SessionRow r;
    int i = 0;
    r.variant = s.Text(i++);
    r.device = static_cast<int>(s.Int(i++));
    r.session = static_cast<int>(s.Int(i++));
    r.seed = s.Int(i++);
    r.duration = s.Real(i++);
    r.revenueInterstitial = s.Real(i++);
    r.revenueRewarded = s.Real(i++);
    r.revenueAppOpen = s.Real(i++);
    r.revenueBanner = s.Real(i++);
    for (int* field : {&r.interstitialRequested, &r.interstitialShown, &r.interstitialRefusedInterval,
                       &r.interstitialRefusedUnloaded, &r.interstitialRefusedShowFailed, &r.interstitialRefusedNone,
                       &r.rewardedRequested, &r.rewardedShown, &r.rewardedRewarded, &r.appOpenAttempts, &r.appOpenShown,
                       &r.bannerImpressions}) {
        *field = static_cast<int>(s.Int(i++));
    }
    r.coverSeconds = s.Real(i++);
    r.checkBreaches = static_cast<int>(s.Int(i++));
    r.remoteConfigThrottled = static_cast<int>(s.Int(i++));
    r.adSeconds = s.Real(i++);
    r.forcedAds = static_cast<int>(s.Int(i++));
    r.endReason = s.Text(i++);
    r.startDay = static_cast<int>(s.Int(i++));
    r.collapsibleShows = static_cast<int>(s.Int(i++));
    return r;
}

PlacementRow ReadPlacement(const Statement& s) {
    return {s.Text(0), static_cast<int>(s.Int(1)), static_cast<int>(s.Int(2)), s.Text(3), s.Text(4),
            static_cast<int>(s.Int(5)), static_cast<int>(s.Int(6)), s.Real(7)};
}

DeviceOutcomeRow ReadOutcome(const Statement& s) {
    return {s.Text(0), static_cast<int>(s.Int(1)), s.Text(2), static_cast<int>(s.Int(3)), static_cast<int>(s.Int(4)),
            static_cast<int>(s.Int(5)), static_cast<int>(s.Int(6))};
}

}  // namespace

int StudyInfo::ShardDevices() const { return devices > shardIndex ? (devices - shardIndex + shardCount - 1) / shardCount : 0; }

std::string ProgramVersion() {
#ifdef GAMESIM_COMMIT
    return std::string("gamesim ") + GAMESIM_COMMIT;
#else
    return "gamesim";
#endif
}

ResultsFile::~ResultsFile() { sqlite3_close(db_); }

std::unique_ptr<ResultsFile> ResultsFile::Open(const std::string& path, std::string& error, bool readOnly) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = path + ": no such results file";
        return nullptr;
    }
    sqlite3* db = nullptr;
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = path + ": cannot be opened: " + sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<ResultsFile> file(new ResultsFile(db, path));
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (!file->ReadInfo(error)) return nullptr;
    return file;
}

bool ResultsFile::ReadInfo(std::string& error) {
    Statement id(db_, "PRAGMA application_id");
    if (!id || !id.Step() || id.Int(0) != kApplicationId) {
        error = path_ + ": not a results file of gamesim";
        return false;
    }
    Statement s(db_, fmt::format("SELECT {} FROM study", kStudyColumns));
    if (!s) {
        error = path_ + ": a results file of an older gamesim (its tables lack this version's columns); play the study again";
        return false;
    }
    if (!s.Step()) {
        error = path_ + ": not a results file of gamesim (no study in it)";
        return false;
    }
    info_.name = s.Text(0);
    info_.text = s.Text(1);
    info_.hash = s.Text(2);
    info_.version = s.Text(3);
    info_.seed = s.Int(4);
    info_.devices = static_cast<int>(s.Int(5));
    info_.sessionsPerDevice = static_cast<int>(s.Int(6));
    const auto variants = nlohmann::json::parse(s.Text(7), nullptr, false);
    info_.variants.clear();
    if (variants.is_array()) {
        for (const auto& v : variants) {
            if (v.is_string()) info_.variants.push_back(v.get<std::string>());
        }
    }
    info_.shardIndex = static_cast<int>(s.Int(8));
    info_.shardCount = static_cast<int>(s.Int(9));
    info_.remoteValues.clear();
    Statement served(db_, "SELECT variant, served FROM remote_values");  // not in a file of an older build
    while (served && served.Step()) {
        auto values = nlohmann::ordered_json::parse(served.Text(1), nullptr, false);
        if (values.is_object()) info_.remoteValues[served.Text(0)] = std::move(values);
    }
    info_.scenarioText = s.Text(10);
    info_.horizonDays = s.Null(11) ? std::nullopt : std::optional<double>(s.Real(11));
    return true;
}

std::unique_ptr<ResultsFile> ResultsFile::Create(const std::string& path, const StudyInfo& info, std::string& error) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(path + suffix, ec);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = path + ": cannot be created: " + sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<ResultsFile> file(new ResultsFile(db, path));
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    std::string why;
    if (!Exec(db, fmt::format("PRAGMA application_id = {}; PRAGMA synchronous = NORMAL; BEGIN;", kApplicationId) + kSchema, why)) {
        error = path + ": cannot be created: " + why;
        return nullptr;
    }
    Statement s(db, fmt::format("INSERT INTO study ({}) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                                kStudyColumns));
    s.Bind(1, info.name).Bind(2, info.text).Bind(3, info.hash).Bind(4, info.version).Bind(5, info.seed);
    s.Bind(6, info.devices).Bind(7, info.sessionsPerDevice).Bind(8, nlohmann::json(info.variants).dump());
    s.Bind(9, info.shardIndex).Bind(10, info.shardCount).Bind(11, info.scenarioText).Bind(12, info.horizonDays);
    bool ok = s.Run();
    Statement served(db, "INSERT INTO remote_values VALUES (?1, ?2)");
    for (const auto& [variant, values] : info.remoteValues) {
        ok = ok && served.Bind(1, variant).Bind(2, values.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)).Run();
    }
    if (!ok || !Exec(db, "COMMIT", why)) {
        error = path + ": cannot be written: " + (why.empty() ? sqlite3_errmsg(db) : why);
        return nullptr;
    }
    file->info_ = info;
    return file;
}

std::set<int> ResultsFile::CommittedDevices() const {
    std::set<int> devices;
    Statement s(db_, "SELECT device FROM devices");
    while (s && s.Step()) devices.insert(static_cast<int>(s.Int(0)));
    return devices;
}

bool ResultsFile::Commit(const std::vector<const DeviceRows*>& devices, std::string& error) {
    std::string why;
    if (!Exec(db_, "PRAGMA synchronous = NORMAL; BEGIN", why)) {
        error = path_ + ": " + why;
        return false;
    }
    bool ok = true;
    int failedDevice = -1;
    for (const DeviceRows* each : devices) {
        const DeviceRows& rows = *each;
        Statement session(db_, fmt::format("INSERT INTO sessions ({}) VALUES ({})", kSessionColumns,
                                           "?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,?23,?24,"
                                           "?25,?26,?27,?28,?29"));
        for (const SessionRow& r : rows.sessions) {
            int i = 1;
            auto bind = [&](auto value) { session.Bind(i++, value); };
            bind(r.variant), bind(r.device), bind(r.session), bind(r.seed), bind(r.duration);
            bind(r.revenueInterstitial), bind(r.revenueRewarded), bind(r.revenueAppOpen), bind(r.revenueBanner);
            for (int v : {r.interstitialRequested, r.interstitialShown, r.interstitialRefusedInterval, r.interstitialRefusedUnloaded,
                          r.interstitialRefusedShowFailed, r.interstitialRefusedNone, r.rewardedRequested, r.rewardedShown,
                          r.rewardedRewarded, r.appOpenAttempts, r.appOpenShown, r.bannerImpressions}) {
                bind(v);
            }
            bind(r.coverSeconds), bind(r.checkBreaches), bind(r.remoteConfigThrottled);
            bind(r.adSeconds), bind(r.forcedAds), bind(r.endReason), bind(r.startDay), bind(r.collapsibleShows);
            ok = ok && session.Run();
        }
        Statement placement(db_, fmt::format("INSERT INTO placements ({}) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)", kPlacementColumns));
        for (const PlacementRow& p : rows.placements) {
            placement.Bind(1, p.variant).Bind(2, p.device).Bind(3, p.session).Bind(4, p.format).Bind(5, p.placement);
            placement.Bind(6, p.requests).Bind(7, p.shows).Bind(8, p.revenue);
            ok = ok && placement.Run();
        }
        Statement outcome(db_, fmt::format("INSERT INTO device_outcomes ({}) VALUES (?1,?2,?3,?4,?5,?6,?7)", kOutcomeColumns));
        for (const DeviceOutcomeRow& o : rows.outcomes) {
            outcome.Bind(1, o.variant).Bind(2, o.device).Bind(3, o.draws).Bind(4, o.appStarts).Bind(5, o.daysActive);
            outcome.Bind(6, o.lastStartDay).Bind(7, o.churned);
            ok = ok && outcome.Run();
        }
        Statement device(db_, "INSERT INTO devices (device) VALUES (?1)");
        ok = ok && device.Bind(1, rows.device).Run();
        if (!ok) {
            failedDevice = rows.device;
            break;
        }
    }
    if (!ok) {
        error = path_ + ": writing device " + std::to_string(failedDevice) + " failed: " + sqlite3_errmsg(db_);
        Exec(db_, "ROLLBACK", why);
        return false;
    }
    if (!Exec(db_, "COMMIT", why)) {
        error = path_ + ": " + why;
        Exec(db_, "ROLLBACK", why);
        return false;
    }
    return true;
}

std::vector<SessionRow> ResultsFile::Sessions() const {
    std::vector<SessionRow> rows;
    Statement s(db_, fmt::format("SELECT {} FROM sessions ORDER BY rowid", kSessionColumns));
    while (s && s.Step()) rows.push_back(ReadSession(s));
    return rows;
}

std::vector<PlacementRow> ResultsFile::Placements() const {
    std::vector<PlacementRow> rows;
    Statement s(db_, fmt::format("SELECT {} FROM placements ORDER BY rowid", kPlacementColumns));
    while (s && s.Step()) rows.push_back(ReadPlacement(s));
    return rows;
}

std::optional<DeviceRows> ResultsFile::Device(int device) const {
    Statement committed(db_, "SELECT device FROM devices WHERE device = ?1");
    if (!committed || !committed.Bind(1, device).Step()) return std::nullopt;
    DeviceRows rows;
    rows.device = device;
    Statement s(db_, fmt::format("SELECT {} FROM sessions WHERE device = ?1 ORDER BY rowid", kSessionColumns));
    s.Bind(1, device);
    while (s && s.Step()) rows.sessions.push_back(ReadSession(s));
    Statement p(db_, fmt::format("SELECT {} FROM placements WHERE device = ?1 ORDER BY rowid", kPlacementColumns));
    p.Bind(1, device);
    while (p && p.Step()) rows.placements.push_back(ReadPlacement(p));
    Statement o(db_, fmt::format("SELECT {} FROM device_outcomes WHERE device = ?1 ORDER BY rowid", kOutcomeColumns));
    o.Bind(1, device);
    while (o && o.Step()) rows.outcomes.push_back(ReadOutcome(o));
    return rows;
}

std::vector<DeviceOutcomeRow> ResultsFile::Outcomes() const {
    std::vector<DeviceOutcomeRow> rows;
    Statement s(db_, fmt::format("SELECT {} FROM device_outcomes ORDER BY rowid", kOutcomeColumns));
    while (s && s.Step()) rows.push_back(ReadOutcome(s));
    return rows;
}

std::vector<DeviceRows> ResultsFile::Devices() const {
    std::map<int, DeviceRows> byDevice;
    for (int d : CommittedDevices()) byDevice[d].device = d;
    for (auto& r : Sessions()) {
        if (auto it = byDevice.find(r.device); it != byDevice.end()) it->second.sessions.push_back(std::move(r));
    }
    for (auto& p : Placements()) {
        if (auto it = byDevice.find(p.device); it != byDevice.end()) it->second.placements.push_back(std::move(p));
    }
    for (auto& o : Outcomes()) {
        if (auto it = byDevice.find(o.device); it != byDevice.end()) it->second.outcomes.push_back(std::move(o));
    }
    std::vector<DeviceRows> devices;
    for (auto& [d, rows] : byDevice) devices.push_back(std::move(rows));
    return devices;
}

}  // namespace gamesim::results
