/*
 * Keeps one study's results in an SQLite file, written device by device and read back as rows.
 * Create builds the file under a temporary name, moves it into place and ends in Open, which tests
 * the header, the pages, the study row and how the tables agree before it hands out an object.
 * Those tests fill info_ and committed_, the set of whole devices that Device, Devices and the
 * export readers filter by. Commit writes a batch in one transaction and adds to committed_ only
 * after SQLite has accepted it. What goes wrong is reported as a text in `error`.
 */
#include "gamesim/results/results_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sim/scenario/input_file.h"
#include "sim/trace/valid_utf8.h"

namespace gamesim::results {

namespace {

namespace fs = std::filesystem;

// In the file header, so a results file can be told from another SQLite file ("GSRS").
constexpr int32_t kApplicationId = 0x47535253;
// A reader (`gamesim summary` on a file a batch is writing) holds the file for moments only;
// the writer waits for it rather than failing its commit.
constexpr int kBusyTimeoutMs = 10000;

// A row in devices marks a device as whole, which is why CheckRows compares the other tables with
// it. The primary keys refuse a second copy of the same session, placement or outcome. The tables
// keep SQLite's implicit rowid, and the reads order by it to get rows back as they were written.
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
CREATE TABLE IF NOT EXISTS analytics_events (
  variant TEXT NOT NULL, device INTEGER NOT NULL, lines TEXT NOT NULL, PRIMARY KEY (variant, device));
)";
// A file made before the analytics export has no table for it; one opened to write is given it.
constexpr const char* kExportSchema =
    "CREATE TABLE IF NOT EXISTS analytics_events (variant TEXT NOT NULL, device INTEGER NOT NULL, lines TEXT NOT NULL,"
    " PRIMARY KEY (variant, device))";

// The order here is a contract between three places: ReadSession takes the columns by position,
// and Commit binds its 29 values in the same sequence. A column added in the middle must be added
// at the same place in both, or the values after it land in the wrong fields without an error.
constexpr const char* kSessionColumns =
    "variant, device, session, seed, duration, revenue_interstitial, revenue_rewarded, revenue_app_open, revenue_banner,"
    " interstitial_requested, interstitial_shown, interstitial_refused_interval, interstitial_refused_unloaded,"
    " interstitial_refused_show_failed, interstitial_refused_removed, rewarded_requested, rewarded_shown,"
    " rewarded_rewarded, app_open_attempts, app_open_shown, banner_impressions, cover_seconds, check_breaches,"
    " remote_config_throttled, ad_seconds, forced_ads, end_reason, start_day, collapsible_shows";
// ReadPlacement and the numbered binds in Commit follow this order.
constexpr const char* kPlacementColumns = "variant, device, session, format, placement, requests, shows, revenue";
// ReadOutcome and the numbered binds in Commit follow this order.
constexpr const char* kOutcomeColumns = "variant, device, draws, app_starts, days_active, last_start_day, churned";
// Create binds these as ?1 to ?12, while ReadInfo reads them as columns 0 to 11, since SQLite
// counts parameters from one and columns from zero.
constexpr const char* kStudyColumns =
    "name, text, hash, version, seed, devices, sessions_per_device, variants, shard_index, shard_count, scenario_text,"
    " horizon_days";

// A prepared statement that finalises itself and keeps what went wrong: SQLite's message is
// read the moment a step fails, since a reset, or the next statement prepared, clears it.
class Statement {
public:
    // A failed prepare leaves s_ null and error_ set. Step and Run then return false without
    // touching SQLite, so a caller may bind and step first and look at the error once at the end.
    Statement(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s_, nullptr) != SQLITE_OK) Failed();
    }
    ~Statement() { sqlite3_finalize(s_); }
    explicit operator bool() const { return error_.empty(); }
    Statement& Bind(int i, int64_t v) { sqlite3_bind_int64(s_, i, v); return *this; }
    // Without this overload a plain int would convert equally well to int64_t and to double, and
    // the call would be ambiguous.
    Statement& Bind(int i, int v) { return Bind(i, static_cast<int64_t>(v)); }
    Statement& Bind(int i, double v) { sqlite3_bind_double(s_, i, v); return *this; }
    // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary string, such as the dumped
    // JSON that Create passes, may die before the statement runs.
    Statement& Bind(int i, const std::string& v) { sqlite3_bind_text(s_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT); return *this; }
    Statement& Bind(int i, const std::optional<double>& v) {
        if (v) return Bind(i, *v);
        sqlite3_bind_null(s_, i);
        return *this;
    }
    // The next row; false at the end and on a failure (then Error() says why).
    bool Step() {
        if (!error_.empty()) return false;
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        // False alone does not tell the end from a failure, so every loop over Step has to be
        // followed by a look at Error().
        if (rc != SQLITE_DONE) Failed();
        return false;
    }
    // Runs a statement that returns no rows and readies it for the next use.
    bool Run() {
        if (!error_.empty()) return false;
        const int rc = sqlite3_step(s_);
        if (rc != SQLITE_DONE) Failed();
        // The reset keeps the bound values, so a caller that runs the statement again must bind
        // every parameter anew, as Commit does for each row. It comes after Failed() has stored
        // the message.
        sqlite3_reset(s_);
        return rc == SQLITE_DONE;
    }
    const std::string& Error() const { return error_; }
    int Code() const { return code_; }
    int64_t Int(int i) const { return sqlite3_column_int64(s_, i); }
    bool Null(int i) const { return sqlite3_column_type(s_, i) == SQLITE_NULL; }
    double Real(int i) const { return sqlite3_column_double(s_, i); }
    std::string Text(int i) const {
        // A NULL column has no text pointer and becomes an empty string.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
        return t ? t : "";
    }

private:
    void Failed() {
        // This is the extended code, so a comparison with a primary code such as SQLITE_ERROR has
        // to mask it with 0xff first.
        code_ = sqlite3_extended_errcode(db_);
        error_ = sqlite3_errmsg(db_);
        // An empty error_ means success throughout this class, so a failure must never leave it
        // empty.
        if (error_.empty()) error_ = sqlite3_errstr(code_);
    }

    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
    std::string error_;
    int code_ = SQLITE_OK;
};

// The most devices and app starts a study may ask for, as the study reader holds them.
constexpr int64_t kMostDevices = 10000000;
constexpr int64_t kMostSessions = 1000;

// SQLite's reports may span lines; an error line must not.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    // The heading ends in a line break in SQLite's report. The loop above has already made that a
    // space, which is why the text compared here ends in one; stripping before the loop would not
    // match.
    const std::string heading = "*** in database main *** ";
    if (text.rfind(heading, 0) == 0) text.erase(0, heading.size());
    return text;
}

std::string Damaged(const std::string& path, const std::string& why) { return path + ": the results file is damaged (" + why + ")"; }

// SQLite allocates the message and the caller has to free it; it is copied into `error` first.
// When there is none, the connection's own last message stands in.
bool Exec(sqlite3* db, const std::string& sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// Why a statement could not read: SQLite's verdict of damage, or what kept it from reading.
std::string Unreadable(const std::string& path, const Statement& s) {
    // The low byte holds the primary code. SQLITE_CORRUPT_INDEX, for one, is 779, and 779 & 0xff
    // is 11, SQLITE_CORRUPT, so the finer kinds of damage are recognised as damage too.
    const int code = s.Code() & 0xff;
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) return Damaged(path, OneLine(s.Error()));
    return path + ": cannot be read: " + OneLine(s.Error());
}

// The folder's entry of a file moved into it reaches the disk.
void SyncFolderOf(const std::string& path) {
    // A bare file name has an empty parent path, which stands for the current folder. The sync is
    // a best effort: a folder that cannot be opened is passed over, and the file is in place
    // either way.
    const std::string folder = fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path().string();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Walks the columns in kSessionColumns order with one running index, so the statements here cannot
// be reordered on their own. The twelve counters in the loop are columns 9 to 20; among them
// interstitialRefusedNone is filled from interstitial_refused_removed.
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

// Here the order of the struct's fields matters as well: the braces fill them by position.
PlacementRow ReadPlacement(const Statement& s) {
    return {s.Text(0), static_cast<int>(s.Int(1)), static_cast<int>(s.Int(2)), s.Text(3), s.Text(4),
            static_cast<int>(s.Int(5)), static_cast<int>(s.Int(6)), s.Real(7)};
}

DeviceOutcomeRow ReadOutcome(const Statement& s) {
    return {s.Text(0), static_cast<int>(s.Int(1)), s.Text(2), static_cast<int>(s.Int(3)), static_cast<int>(s.Int(4)),
            static_cast<int>(s.Int(5)), static_cast<int>(s.Int(6))};
}

// The study's "guard" and "detect", from its text: they were checked when the study was read,
// so this takes what fits and leaves the defaults otherwise (a file of an older build has neither).
void ReadSummaryGoals(StudyInfo& info) {
    // Both goals are reset first, so reading into a used StudyInfo leaves nothing of the earlier
    // study behind. The default guard is taken from a fresh StudyInfo, which keeps it defined in
    // one place.
    info.guard = StudyInfo{}.guard;
    info.detect.clear();
    const auto study = nlohmann::ordered_json::parse(info.text, nullptr, false);
    // Text that does not parse gives a discarded value, which is not an object, so it ends here
    // with the defaults.
    if (!study.is_object()) return;
    if (const auto guard = study.find("guard"); guard != study.end() && guard->is_string()) info.guard = guard->get<std::string>();
    if (const auto detect = study.find("detect"); detect != study.end() && detect->is_object()) {
        for (const auto& [metric, share] : detect->items()) {
            if (share.is_number()) info.detect.emplace_back(metric, share.get<double>());
        }
    }
}


// Every row of one table, in the order they were written; none, with `error` saying why, when
// the file cannot be read to its end.
template <typename Row>
std::optional<std::vector<Row>> AllRows(sqlite3* db, const std::string& path, const std::string& sql, Row (*read)(const Statement&),
                                        std::string& error) {
    // An empty table gives an empty vector, not nullopt; callers tell "no rows" from "not
    // readable" by that. The loop ends the same way in both cases, so the error test after it
    // decides, and rows read before a failure are dropped.
    std::vector<Row> rows;
    Statement s(db, sql);
    while (s.Step()) rows.push_back(read(s));
    if (!s.Error().empty()) {
        error = Unreadable(path, s);
        return std::nullopt;
    }
    return rows;
}

}  // namespace

// Counts the devices d below `devices` with d % shardCount == shardIndex, by a division rounded
// up. With 10 devices in 3 shards, shard 0 gets (10 - 0 + 2) / 3 = 4 (0, 3, 6, 9), shard 1 gets 11
// / 3 = 3 and shard 2 gets 10 / 3 = 3, together 10. A shard whose index is not below the device
// count has none.
int StudyInfo::ShardDevices() const { return devices > shardIndex ? (devices - shardIndex + shardCount - 1) / shardCount : 0; }

std::string ProgramVersion() {
#ifdef GAMESIM_COMMIT
    // The build defines GAMESIM_COMMIT as a string literal; a build without it gives the bare
    // name.
    return std::string("gamesim ") + GAMESIM_COMMIT;
#else
    return "gamesim";
#endif
}

// sqlite3_close refuses a connection that still has a statement, so every Statement must be gone
// before its file. They are locals of the methods here, declared after any file they use, and so
// destroyed before it.
ResultsFile::~ResultsFile() { sqlite3_close(db_); }

// Gives a checked file or null with `error` set. The order matters: the path is looked at before
// SQLite touches it, and Check has accepted the file as a results file before the one change made
// here, the export table for a writer. A file opened to read may go on without that table.
std::unique_ptr<ResultsFile> ResultsFile::Open(const std::string& path, std::string& error, bool readOnly) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        error = path + ": no such results file";
        return nullptr;
    }
    if (auto notAFile = sim::CheckInputFile(path, "results file")) {
        error = std::move(*notAFile);
        return nullptr;
    }
    std::unique_ptr<ResultsFile> file = OpenDatabase(path, readOnly, error);
    if (!file || !file->Check(error)) return nullptr;
    if (!readOnly) {
        std::string why;
        if (!Exec(file->db_, kExportSchema, why)) {
            error = path + ": cannot be written: " + why;
            return nullptr;
        }
    }
    return file;
}

std::unique_ptr<ResultsFile> ResultsFile::OpenDatabase(const std::string& path, bool readOnly, std::string& error) {
    // Read-write even to read: a batch killed during a commit leaves a journal that SQLite must
    // roll back before the file can be read at all, and only a writer may. A reader then asks for
    // no other change (query_only), and an existing file is never created anew.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = path + ": cannot be opened: " + (db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite usually hands back a connection even when the open fails, and it must still be
        // closed. Its message belongs to the connection, so it is copied into `error` before.
        sqlite3_close(db);
        return nullptr;
    }
    // From here the object owns the connection, and each early return closes it.
    std::unique_ptr<ResultsFile> file(new ResultsFile(db, path));
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    std::string why;
    if (readOnly && !Exec(db, "PRAGMA query_only = ON", why)) {
        error = path + ": cannot be opened: " + why;
        return nullptr;
    }
    return file;
}

bool ResultsFile::Check(std::string& error) {
    // One read, so that a batch committing meanwhile is seen before or after a commit, never within.
    std::string why;
    // A plain BEGIN takes no lock yet; the first SELECT does, and it is held until the COMMIT.
    // Without it ReadInfo and CheckRows would each see the file at a different moment, and a
    // commit between two of their queries could look like damage.
    if (!Exec(db_, "BEGIN", why)) {
        error = path_ + ": cannot be read: " + why;
        return false;
    }
    const bool ok = ReadInfo(error) && CheckRows(error);
    // Runs after a failed check too, since the transaction has to end. Nothing was written, and
    // its message goes into `why`, so the reason already in `error` survives.
    Exec(db_, "COMMIT", why);
    return ok;
}

// Goes from the cheapest and broadest test to the finest: the header id, the page structure, the
// file length, then the study row. Each step relies on the one before, and only a file that passed
// them has its values copied into info_.
bool ResultsFile::ReadInfo(std::string& error) {
    Statement id(db_, "PRAGMA application_id");
    if (!id.Step()) {
        // SQLite reads the header at the first statement, not when it opens the file, so a file
        // that is no database at all shows up here.
        error = id.Code() == SQLITE_NOTADB ? path_ + ": not a results file of gamesim" : Unreadable(path_, id);
        return false;
    }
    if (id.Int(0) != kApplicationId) {
        error = path_ + ": not a results file of gamesim";
        return false;
    }
    // Every page and index is walked: a file cut short or overwritten is refused here, before
    // its rows could be read as fewer or other numbers.
    Statement check(db_, "PRAGMA quick_check(1)");
    if (!check.Step()) {
        error = Unreadable(path_, check);
        return false;
    }
    if (check.Text(0) != "ok") {
        error = Damaged(path_, OneLine(check.Text(0)));
        return false;
    }
    // A file cut within its last page reads as whole pages, the missing bytes as zeros: only its
    // length tells.
    Statement pages(db_, "PRAGMA page_count"), pageSize(db_, "PRAGMA page_size");
    if (!pages.Step() || !pageSize.Step()) {
        error = Unreadable(path_, pages.Error().empty() ? pageSize : pages);
        return false;
    }
    std::error_code ec;
    const uintmax_t length = fs::file_size(path_, ec);
    // With 12 pages of 4096 bytes the file has to be exactly 49152 bytes long; one of 49000 is
    // refused. A length that cannot be read is refused as well.
    if (ec || length != static_cast<uintmax_t>(pages.Int(0) * pageSize.Int(0))) {
        error = Damaged(path_, fmt::format("it is {} bytes long, not the {} its {} pages take", length, pages.Int(0) * pageSize.Int(0),
                                           pages.Int(0)));
        return false;
    }
    Statement s(db_, fmt::format("SELECT {} FROM study", kStudyColumns));
    // A missing column and a missing table share the same code and both fail when the statement is
    // prepared, so only the message tells an older file from one without a study. This must come
    // before Step, whose branch would call both "no study".
    if (!s && (s.Code() & 0xff) == SQLITE_ERROR && s.Error().find("no such column") != std::string::npos) {
        error = path_ + ": a results file of an older gamesim (its tables lack this version's columns); play the study again";
        return false;
    }
    if (!s.Step()) {
        // A plain SQL error (no such table) or no row: the file's making was cut short.
        error = s.Error().empty() || (s.Code() & 0xff) == SQLITE_ERROR ? path_ + ": not a results file of gamesim (no study in it)"
                                                                      : Unreadable(path_, s);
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
    // Entries that are not strings are left out here, and the comparison of the two sizes further
    // down then refuses the whole file.
    if (variants.is_array()) {
        for (const auto& v : variants) {
            if (v.is_string()) info_.variants.push_back(v.get<std::string>());
        }
    }
    info_.shardIndex = static_cast<int>(s.Int(8));
    info_.shardCount = static_cast<int>(s.Int(9));
    info_.scenarioText = s.Text(10);
    info_.horizonDays = s.Null(11) ? std::nullopt : std::optional<double>(s.Real(11));
    // The limits are tested on the 64-bit columns, not on the narrowed fields: 4294967297 devices
    // would narrow to 1 and look valid, but it fails against kMostDevices. Zero sessions per
    // device is allowed only with a horizon, which then ends the play. A shard index has to lie
    // below its count, and a count of at least 1 keeps the remainder in CheckRows defined.
    const bool sane = s.Int(5) >= 1 && s.Int(5) <= kMostDevices && (s.Int(6) >= 1 || (s.Int(6) == 0 && info_.horizonDays)) && s.Int(6) <= kMostSessions &&
                      !info_.variants.empty() && variants.size() == info_.variants.size() && s.Int(9) >= 1 &&
                      s.Int(9) <= kMostDevices && s.Int(8) >= 0 && s.Int(8) < s.Int(9);
    if (!sane) {
        error = Damaged(path_, "its study does not hold together");
        return false;
    }
    // Every text the program writes is UTF-8; other bytes are damage, and would stop the JSON summary.
    for (const std::string* text : {&info_.name, &info_.text, &info_.hash, &info_.version, &info_.scenarioText}) {
        if (sim::ValidUtf8(*text) != *text) {
            error = Damaged(path_, "its study's text is not UTF-8");
            return false;
        }
    }
    // Stepping on replaces the current row, so this stands after the last use of the study's
    // columns. A second row means two studies, and then it is unclear which one the other tables
    // belong to.
    if (s.Step() || !s.Error().empty()) {
        error = s.Error().empty() ? Damaged(path_, "more than one study in it") : Unreadable(path_, s);
        return false;
    }
    // Needs info_.text, set above.
    ReadSummaryGoals(info_);
    info_.remoteValues.clear();
    Statement served(db_, "SELECT variant, served FROM remote_values");  // not in a file of an older build
    // When the table is missing the prepare fails, the loop is not entered and remoteValues stays
    // empty, which is no error. An entry that is not a JSON object is left out.
    while (served && served.Step()) {
        auto values = nlohmann::ordered_json::parse(served.Text(1), nullptr, false);
        if (values.is_object()) info_.remoteValues[served.Text(0)] = std::move(values);
    }
    return true;
}

// Rebuilds committed_ from the devices table, then holds the sessions and placements against it.
// It uses the device count, shard and variants in info_, so ReadInfo must have succeeded first.
bool ResultsFile::CheckRows(std::string& error) {
    committed_.clear();
    Statement devices(db_, "SELECT device FROM devices");
    while (devices.Step()) {
        const int64_t device = devices.Int(0);
        // Shard 1 of 3 over 10 devices may hold 1, 4 and 7; device 5 is refused, as 5 % 3 is 2.
        // This also proves the number fits an int before it is narrowed.
        if (device < 0 || device >= info_.devices || device % info_.shardCount != info_.shardIndex) {
            error = Damaged(path_, fmt::format("device {} is not one of its study's shard", device));
            return false;
        }
        committed_.insert(static_cast<int>(device));
    }
    if (!devices.Error().empty()) {
        error = Unreadable(path_, devices);
        return false;
    }
    // A device's rows are committed with it, so each committed device has every app start it
    // played under every variant, and no other device has any row. Its app starts are what its outcomes say (a player may churn before the most a
    // study allows, or a horizon may end them), one per variant at the least.
    const int64_t perDevice = static_cast<int64_t>(info_.variants.size()) * info_.sessionsPerDevice;
    // App starts per device, summed over its variants, which is the number of session rows that
    // device should have.
    std::map<int64_t, int64_t> starts;
    Statement outcomes(db_, "SELECT device, sum(app_starts) FROM device_outcomes GROUP BY device");
    while (outcomes.Step()) starts[outcomes.Int(0)] = outcomes.Int(1);
    if (!outcomes.Error().empty()) {
        error = Unreadable(path_, outcomes);
        return false;
    }
    Statement sessions(db_, "SELECT device, count(*) FROM sessions GROUP BY device");
    size_t withSessions = 0;
    while (sessions.Step()) {
        const int64_t device = sessions.Int(0), count = sessions.Int(1);
        // The range is tested before the cast, so that a damaged large number cannot wrap round to
        // a committed device.
        if (device < 0 || device > INT32_MAX || !committed_.count(static_cast<int>(device))) {
            error = Damaged(path_, fmt::format("it holds sessions of device {}, which is not committed", device));
            return false;
        }
        const auto played = starts.find(device);
        const int64_t expected = played != starts.end() ? played->second : perDevice;
        // With 2 variants and at most 5 starts, perDevice is 10. A device whose outcomes say 3 and
        // 5 must have 8 sessions, which lies between 2 and 10. Without outcomes it must have the
        // full 10. When sessionsPerDevice is 0 there is no upper limit, and the outcomes alone
        // give the number.
        const bool fits = count == expected && count >= static_cast<int64_t>(info_.variants.size()) &&
                          (perDevice == 0 || count <= perDevice);
        if (!fits) {
            error = Damaged(path_, fmt::format("device {} has {} of its {} sessions", device, count, expected));
            return false;
        }
        ++withSessions;
    }
    if (!sessions.Error().empty()) {
        error = Unreadable(path_, sessions);
        return false;
    }
    // The query gives one row per device and the loop accepted only committed ones, so
    // withSessions cannot exceed the set's size and the subtraction below cannot wrap.
    if (withSessions != committed_.size()) {
        error = Damaged(path_, fmt::format("{} committed devices have no sessions", committed_.size() - withSessions));
        return false;
    }
    Statement strays(db_, "SELECT count(*) FROM placements WHERE device NOT IN (SELECT device FROM devices)");
    if (!strays.Step()) {
        error = Unreadable(path_, strays);
        return false;
    }
    if (strays.Int(0) != 0) {
        error = Damaged(path_, "it holds placements of devices that are not committed");
        return false;
    }
    return true;
}

// True only when the file is proved to hold nothing: a sound SQLite file with no rows in it.
// Whatever cannot be opened, read or recognised gives false, so an unclear file counts as one that
// holds something.
bool ResultsFile::HoldsNoStudy(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::string error;
    const std::unique_ptr<ResultsFile> file = OpenDatabase(path, /*readOnly=*/true, error);
    if (!file) return false;
    Statement id(file->db_, "PRAGMA application_id");
    // Id 0 is what SQLite reports for a database that never had one set, an empty file included.
    // It passes here only provisionally: the table test below accepts it just when there are no
    // tables, since another program's database may carry 0 too.
    if (!id.Step() || (id.Int(0) != kApplicationId && id.Int(0) != 0)) return false;
    Statement check(file->db_, "PRAGMA quick_check(1)");
    if (!check.Step() || check.Text(0) != "ok") return false;
    std::vector<std::string> tables;
    Statement names(file->db_, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (names.Step()) tables.push_back(names.Text(0));
    if (!names.Error().empty() || (id.Int(0) == 0 && !tables.empty())) return false;
    for (const std::string& table : tables) {
        // A file with the right id may have its tables, but a single row in one of them is enough
        // for false.
        Statement rows(file->db_, fmt::format("SELECT count(*) FROM \"{}\"", table));
        if (!rows.Step() || rows.Int(0) != 0) return false;
    }
    return true;
}

// Builds the file beside its final place, moves it there and opens it. A file already at `path` is
// untouched until the new one is complete, and is then replaced by the rename.
std::unique_ptr<ResultsFile> ResultsFile::Create(const std::string& path, const StudyInfo& info, std::string& error) {
    // Made whole under this name first: a crash while it is being made leaves no file at `path`.
    const std::string making = path + ".new";
    std::error_code ec;
    // Leftovers of an interrupted attempt go first, the journal with them: SQLite would otherwise
    // find the old journal beside the new file and try to roll it back.
    for (const char* suffix : {"", "-journal"}) fs::remove(making + suffix, ec);
    {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(making.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            error = path + ": cannot be created: " + (db ? sqlite3_errmsg(db) : "out of memory");
            sqlite3_close(db);
            return nullptr;
        }
        // This lives only to the end of the block, so the connection is closed before the file is
        // renamed.
        std::unique_ptr<ResultsFile> made(new ResultsFile(db, making));
        // The file's id, its tables and its study, in one transaction.
        std::string why;
        // The synchronous setting cannot change inside a transaction, so it stands before BEGIN.
        // The id is set after it, so that id, tables and study become visible together at the
        // COMMIT.
        bool ok = Exec(db, fmt::format("PRAGMA synchronous = NORMAL; BEGIN; PRAGMA application_id = {};", kApplicationId) + kSchema, why);
        if (ok) {
            Statement s(db, fmt::format("INSERT INTO study ({}) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                                        kStudyColumns));
            s.Bind(1, info.name).Bind(2, info.text).Bind(3, info.hash).Bind(4, info.version).Bind(5, info.seed);
            s.Bind(6, info.devices).Bind(7, info.sessionsPerDevice).Bind(8, nlohmann::json(info.variants).dump());
            s.Bind(9, info.shardIndex).Bind(10, info.shardCount).Bind(11, info.scenarioText).Bind(12, info.horizonDays);
            ok = s.Run();
            if (!ok) why = s.Error();
            Statement served(db, "INSERT INTO remote_values VALUES (?1, ?2)");
            for (const auto& [variant, values] : info.remoteValues) {
                if (!ok) break;
                // Bytes that are not UTF-8 are replaced in the dump; by default the JSON library
                // would throw on them. One prepared statement serves all variants, with both
                // parameters bound anew each time.
                ok = served.Bind(1, variant).Bind(2, values.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)).Run();
                if (!ok) why = served.Error();
            }
        }
        ok = ok && Exec(db, "COMMIT", why);
        if (!ok) {
            // The connection is closed before its file is removed, which also drops the open
            // transaction.
            made.reset();
            fs::remove(making, ec);
            error = path + ": cannot be written: " + why;
            return nullptr;
        }
    }
    // What SQLite kept beside the file being replaced goes with it, lest it be rolled into the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(path + suffix, ec);
    // The rename stays within one folder, so it replaces any old file in a single step: at `path`
    // there is either the old file or the whole new one.
    fs::rename(making, path, ec);
    if (ec) {
        error = path + ": cannot be created: " + ec.message();
        fs::remove(making, ec);
        return nullptr;
    }
    // Only after the rename is there a new folder entry to bring to the disk.
    SyncFolderOf(path);
    // The new file goes through the same checks as any other, and the object returned carries
    // `path` rather than the temporary name in its errors. It has no devices yet, so committed_
    // starts empty.
    return Open(path, error, /*readOnly=*/false);
}

// Writes a batch of devices all or nothing: the first row that fails undoes the whole batch, and
// `error` names the device it belonged to. A device that is already in the file fails on a primary
// key, and the rest of its batch is rolled back with it.
bool ResultsFile::Commit(const std::vector<const DeviceRows*>& devices, std::string& error) {
    std::string why;
    if (!Exec(db_, "PRAGMA synchronous = NORMAL; BEGIN", why)) {
        error = path_ + ": " + why;
        return false;
    }
    Statement session(db_, fmt::format("INSERT INTO sessions ({}) VALUES ({})", kSessionColumns,
                                       "?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,?23,?24,"
                                       "?25,?26,?27,?28,?29"));
    Statement placement(db_, fmt::format("INSERT INTO placements ({}) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)", kPlacementColumns));
    Statement outcome(db_, fmt::format("INSERT INTO device_outcomes ({}) VALUES (?1,?2,?3,?4,?5,?6,?7)", kOutcomeColumns));
    Statement device(db_, "INSERT INTO devices (device) VALUES (?1)");
    // Prepared at the first exported events, so a batch without any never needs the table.
    std::optional<Statement> exported;
    std::string failed;
    int failedDevice = -1;
    for (const DeviceRows* each : devices) {
        const DeviceRows& rows = *each;
        for (const SessionRow& r : rows.sessions) {
            int i = 1;
            // The parameter's type picks the Bind overload, and the index starts again at 1 for
            // each row. The calls below must keep the order of kSessionColumns, the counters in
            // the braces included.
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
            if (!session.Run()) failed = session.Error();
            // This leaves only the sessions loop. The loops after it stop at their first row
            // because `failed` is set, and the test at the end of the device leaves the batch.
            if (!failed.empty()) break;
        }
        for (const PlacementRow& p : rows.placements) {
            if (!failed.empty()) break;
            placement.Bind(1, p.variant).Bind(2, p.device).Bind(3, p.session).Bind(4, p.format).Bind(5, p.placement);
            placement.Bind(6, p.requests).Bind(7, p.shows).Bind(8, p.revenue);
            if (!placement.Run()) failed = placement.Error();
        }
        for (const DeviceOutcomeRow& o : rows.outcomes) {
            if (!failed.empty()) break;
            outcome.Bind(1, o.variant).Bind(2, o.device).Bind(3, o.draws).Bind(4, o.appStarts).Bind(5, o.daysActive);
            outcome.Bind(6, o.lastStartDay).Bind(7, o.churned);
            if (!outcome.Run()) failed = outcome.Error();
        }
        for (const ExportedEvents& e : rows.exported) {
            if (!failed.empty()) break;
            if (!exported) exported.emplace(db_, "INSERT INTO analytics_events (variant, device, lines) VALUES (?1, ?2, ?3)");
            // The device number comes from the enclosing rows; the exported entry itself supplies
            // just the variant and its lines.
            if (!exported->Bind(1, e.variant).Bind(2, rows.device).Bind(3, e.lines).Run()) failed = exported->Error();
        }
        // The device's own mark goes in last, and only when all its other rows went in.
        if (failed.empty() && !device.Bind(1, rows.device).Run()) failed = device.Error();
        if (!failed.empty()) {
            failedDevice = rows.device;
            break;
        }
    }
    if (!failed.empty()) {
        error = path_ + ": writing device " + std::to_string(failedDevice) + " failed: " + failed;
        // The rollback reports into `why`, so the failure that caused it stays in `error`.
        Exec(db_, "ROLLBACK", why);
        return false;
    }
    if (!Exec(db_, "COMMIT", why)) {
        error = path_ + ": " + why;
        // A COMMIT refused because a reader holds the file leaves the transaction open; without
        // the rollback the next BEGIN would fail.
        Exec(db_, "ROLLBACK", why);
        return false;
    }
    // Only now are the devices in the file, so a failed batch leaves committed_ as it was and
    // Device goes on reporting them as absent.
    for (const DeviceRows* each : devices) committed_.insert(each->device);
    return true;
}

// Reads the table as it is now, without the filter by committed_ that Devices applies.
std::optional<std::vector<SessionRow>> ResultsFile::Sessions(std::string& error) const {
    return AllRows(db_, path_, fmt::format("SELECT {} FROM sessions ORDER BY rowid", kSessionColumns), &ReadSession, error);
}

std::optional<std::vector<PlacementRow>> ResultsFile::Placements(std::string& error) const {
    return AllRows(db_, path_, fmt::format("SELECT {} FROM placements ORDER BY rowid", kPlacementColumns), &ReadPlacement, error);
}

std::optional<DeviceRows> ResultsFile::Device(int device, std::string& error) const {
    // Nullopt has two meanings, which only `error` separates: empty for a device that is not
    // committed, set for a read that failed. An old text left in it would confuse the two.
    error.clear();
    if (!committed_.count(device)) return std::nullopt;
    DeviceRows rows;
    rows.device = device;
    Statement s(db_, fmt::format("SELECT {} FROM sessions WHERE device = ?1 ORDER BY rowid", kSessionColumns));
    s.Bind(1, device);
    while (s.Step()) rows.sessions.push_back(ReadSession(s));
    Statement p(db_, fmt::format("SELECT {} FROM placements WHERE device = ?1 ORDER BY rowid", kPlacementColumns));
    p.Bind(1, device);
    while (p.Step()) rows.placements.push_back(ReadPlacement(p));
    Statement o(db_, fmt::format("SELECT {} FROM device_outcomes WHERE device = ?1 ORDER BY rowid", kOutcomeColumns));
    o.Bind(1, device);
    while (o.Step()) rows.outcomes.push_back(ReadOutcome(o));
    // The three loops end alike on success and failure, so the errors are gathered here before the
    // rows are given out. Exported events are not loaded by this method; Devices and ReadExported
    // supply them.
    for (const Statement* each : {&s, &p, &o}) {
        if (!each->Error().empty()) {
            error = Unreadable(path_, *each);
            return std::nullopt;
        }
    }
    return rows;
}

std::optional<std::vector<DeviceOutcomeRow>> ResultsFile::Outcomes(std::string& error) const {
    return AllRows(db_, path_, fmt::format("SELECT {} FROM device_outcomes ORDER BY rowid", kOutcomeColumns), &ReadOutcome, error);
}

// Joins four tables in memory, reading each once and sorting its rows to their devices, rather
// than running Device's three queries for every device.
std::optional<std::vector<DeviceRows>> ResultsFile::Devices(std::string& error) const {
    auto sessions = Sessions(error);
    // Skipped when the sessions failed, so that `error` keeps the first reason.
    auto placements = sessions ? Placements(error) : std::nullopt;
    if (!placements) return std::nullopt;
    // The devices committed as of the open: rows a writer committed since are not theirs.
    std::map<int, DeviceRows> byDevice;
    // Entries are made for committed devices alone, and the loops below look rows up without
    // inserting, so a row of another device is dropped.
    for (int d : committed_) byDevice[d].device = d;
    for (auto& r : *sessions) {
        if (auto it = byDevice.find(r.device); it != byDevice.end()) it->second.sessions.push_back(std::move(r));
    }
    for (auto& p : *placements) {
        if (auto it = byDevice.find(p.device); it != byDevice.end()) it->second.placements.push_back(std::move(p));
    }
    auto outcomes = Outcomes(error);
    if (!outcomes) return std::nullopt;
    for (auto& o : *outcomes) {
        if (auto it = byDevice.find(o.device); it != byDevice.end()) it->second.outcomes.push_back(std::move(o));
    }
    // The callback returns true throughout, so the read does not stop early and false can only
    // mean a failure.
    if (!ReadExported([&](int device, const std::string& variant, std::string lines) {
            if (auto it = byDevice.find(device); it != byDevice.end()) it->second.exported.push_back({variant, std::move(lines)});
            return true;
        }, error)) {
        return std::nullopt;
    }
    std::vector<DeviceRows> devices;
    // The map is walked in key order, so the devices come out by ascending number, whatever order
    // they were committed in.
    for (auto& [d, rows] : byDevice) devices.push_back(std::move(rows));
    return devices;
}

bool ResultsFile::HasExportTable() const {
    Statement s(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'analytics_events'");
    return s.Step() && s.Int(0) > 0;
}

std::optional<std::set<int>> ResultsFile::ExportedDevices(std::string& error) const {
    std::set<int> devices;
    // No table means nothing was exported: an empty set, not nullopt, which is kept for a failed
    // read.
    if (!HasExportTable()) return devices;
    Statement s(db_, "SELECT DISTINCT device FROM analytics_events");
    while (s.Step()) {
        if (committed_.count(static_cast<int>(s.Int(0)))) devices.insert(static_cast<int>(s.Int(0)));
    }
    if (!s.Error().empty()) {
        error = Unreadable(path_, s);
        return std::nullopt;
    }
    return devices;
}

// Hands the rows over one device at a time, so no more than one device's lines are held in memory.
// `each` may return false to stop; that still counts as success here, and false is returned only
// when the file cannot be read.
bool ResultsFile::ReadExported(const std::function<bool(int device, const std::string& variant, std::string lines)>& each,
                               std::string& error) const {
    if (!HasExportTable()) return true;
    // Device by device, each device's variants in the study's order.
    std::map<std::string, size_t> order;
    for (size_t i = 0; i < info_.variants.size(); ++i) order[info_.variants[i]] = i;
    // Ordering by device puts a device's rows next to each other, which the change of device below
    // relies on.
    Statement s(db_, "SELECT device, variant, lines FROM analytics_events ORDER BY device, rowid");
    int current = -1;
    // Each entry is the variant's place in the study, then its name and lines.
    std::vector<std::pair<size_t, std::pair<std::string, std::string>>> held;
    auto flush = [&] {
        // The sort is stable, so rows of equal place keep the order they were written in. With the
        // study's variants base and fast, rows written as fast, other, base have places 1, 2, 0
        // and are handed over as base, fast, other.
        std::stable_sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [index, row] : held) {
            if (!each(current, row.first, std::move(row.second))) return false;
        }
        held.clear();
        return true;
    };
    while (s.Step()) {
        const int device = static_cast<int>(s.Int(0));
        // Rows a writer committed after this file was opened are not read.
        if (!committed_.count(device)) continue;
        // A new device means the held rows are complete. The flush must come before `current`
        // changes, because it passes `current` as their device; at the first row nothing is held
        // and it does nothing.
        if (device != current && !flush()) return true;
        current = device;
        const std::string variant = s.Text(1);
        const auto known = order.find(variant);
        // A variant the study does not name gets the place after the last known one, so it is
        // still handed over.
        held.push_back({known == order.end() ? order.size() : known->second, {variant, s.Text(2)}});
    }
    if (!s.Error().empty()) {
        error = Unreadable(path_, s);
        return false;
    }
    // The last device has no following row to trigger its flush. This stands after the error test,
    // so a device cut off by a failed read is not handed over in part.
    flush();
    return true;
}

}  // namespace gamesim::results
