#pragma once
// The results file of a study (SQLite): a `study` table with the study text (and its scenario
// file's), its hash, the program version, the shard the file holds and the horizon;
// `remote_values`, what each variant's app starts were served by the remote configuration;
// `sessions`, one row per app start played; `placements`, one row per format and placement
// of one; `device_outcomes`, one row per device and variant; `analytics_events`, when the batch
// exports, the analytics export rows of each device and variant; and `devices`, the devices whose
// rows are all in. Each device is committed whole, in one transaction (which may hold the
// devices after it too), in device order, so the file is the same whichever worker played
// what, and an interrupted batch loses only the devices it had not committed.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamesim/results/session_rows.h"

struct sqlite3;

namespace gamesim::results {

struct StudyInfo {
    std::string name;
    std::string text;
    std::string hash;
    std::string version;
    std::string scenarioText;  // the scenario file the study names, as read ("" for none)
    int64_t seed = 0;
    int devices = 0;
    int sessionsPerDevice = 0;          // at most, per device and variant; 0: no limit
    std::optional<double> horizonDays;  // none: a device plays its app starts whatever their days
    std::vector<std::string> variants;  // in the study's order
    // By variant: the remote values its app starts were served, an object in the game's key
    // order (null for a value drawn per device). A file written before they were kept has none.
    std::map<std::string, nlohmann::ordered_json> remoteValues;
    int shardIndex = 0;
    int shardCount = 1;
    // What the summary plans for, as the study gives them (read back from its text): the
    // metric weighed against revenue, and by metric the difference the study should be able
    // to detect, as a share of the first variant's value (0.01 for 1 %).
    std::string guard = "retention_d7";
    std::vector<std::pair<std::string, double>> detect;

    // The devices of the study this file's shard holds.
    int ShardDevices() const;
};

class ResultsFile {
public:
    ~ResultsFile();
    ResultsFile(const ResultsFile&) = delete;
    ResultsFile& operator=(const ResultsFile&) = delete;

    // An existing results file; none (and `error` set, naming the file) when the file is
    // missing, is not a results file, fails SQLite's check or holds rows that do not add up
    // (a device's sessions missing, rows of a device that is not committed). A commit that a
    // crash cut short is rolled back first, as SQLite does on any open; a file opened to read
    // is otherwise not changed.
    static std::unique_ptr<ResultsFile> Open(const std::string& path, std::string& error, bool readOnly = true);
    // A new results file at `path`, replacing what is there, opened to write. It is made whole
    // under another name and moved into place, so a crash leaves either no new file or a whole one.
    static std::unique_ptr<ResultsFile> Create(const std::string& path, const StudyInfo& info, std::string& error);
    // True when `path` holds nothing a study could lose: an empty file, or a results file whose
    // making was cut short before its study was in. (--force and --resume make such a file anew.)
    static bool HoldsNoStudy(const std::string& path);

    const StudyInfo& Info() const { return info_; }
    const std::string& Path() const { return path_; }
    // As of the open, and every commit through this object since.
    const std::set<int>& CommittedDevices() const { return committed_; }
    // Writes the device's rows and marks it committed, all in one transaction.
    bool Commit(const DeviceRows& rows, std::string& error) { return Commit(std::vector<const DeviceRows*>{&rows}, error); }
    // The same for several devices in one transaction.
    bool Commit(const std::vector<const DeviceRows*>& devices, std::string& error);

    // In the order written: device by device, variant by variant, app start by app start. None,
    // with `error` naming the file, when a row cannot be read.
    std::optional<std::vector<SessionRow>> Sessions(std::string& error) const;
    std::optional<std::vector<PlacementRow>> Placements(std::string& error) const;
    std::optional<std::vector<DeviceOutcomeRow>> Outcomes(std::string& error) const;
    // Every committed device's rows.
    std::optional<std::vector<DeviceRows>> Devices(std::string& error) const;
    // One committed device's rows; none when it is not committed (`error` empty) or a row cannot
    // be read (`error` says why).
    std::optional<DeviceRows> Device(int device, std::string& error) const;

    // The committed devices whose analytics export is in the file (none for a file whose batch did
    // not export); none, with `error` set, when the table cannot be read.
    std::optional<std::set<int>> ExportedDevices(std::string& error) const;
    // Every committed device's analytics export rows, device by device, its variants in the
    // study's order; `each` returns false to stop. False, with `error` set, when a row cannot be read.
    bool ReadExported(const std::function<bool(int device, const std::string& variant, std::string lines)>& each,
                      std::string& error) const;

private:
    ResultsFile(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    static std::unique_ptr<ResultsFile> OpenDatabase(const std::string& path, bool readOnly, std::string& error);
    bool Check(std::string& error);
    bool ReadInfo(std::string& error);
    bool CheckRows(std::string& error);
    bool HasExportTable() const;

    sqlite3* db_;
    std::string path_;
    StudyInfo info_;
    std::set<int> committed_;
};

// "gamesim" and the build's commit.
std::string ProgramVersion();

}  // namespace gamesim::results
