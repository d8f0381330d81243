/*
 * Writes a study's analytics rows as one JSON Lines file a day, in a folder of its own for each
 * variant when there are several. ExportFolderProblem decides whether a folder may be replaced: it
 * must be missing, empty or hold only an earlier export of the same shape. WriteExportFolder asks
 * it again, sorts each variant's rows by time across its devices and builds the whole export
 * beside the target. Only then does it swap the two by renaming, so a failure while rows are read
 * or written leaves the earlier export in place.
 */
#include "gamesim/export/export_folder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

namespace gamesim::exporting {

namespace {

namespace fs = std::filesystem;

// "events_YYYYMMDD.json", or "events_YYYYMMDD_shard-I-of-N.json" for shard I/N of a study.
std::string Suffix(const ExportShard& shard) {
    return shard.count > 1 ? fmt::format("_shard-{}-of-{}", shard.index, shard.count) : "";
}

// The 15 characters are `events_` and eight digits, so `events_20240131.json` has 15 + 5. The size
// is tested first because `substr(15)` throws on a shorter name. Another shard's file has another
// tail and does not pass.
bool IsDayFile(const std::string& name, const ExportShard& shard) {
    const std::string tail = Suffix(shard) + ".json";
    if (name.size() != 15 + tail.size() || name.rfind("events_", 0) != 0 || name.substr(15) != tail) return false;
    return std::all_of(name.begin() + 7, name.begin() + 15, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// What `folder` holds that is not a day file of this shard; empty when nothing.
std::string Stranger(const fs::path& folder, const ExportShard& shard) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        // Folders are not looked into: a folder inside a variant's folder counts as foreign too.
        if (!entry.is_regular_file(ec) || !IsDayFile(entry.path().filename().string(), shard)) return entry.path().string();
    }
    return ec ? folder.string() : "";
}

// A trailing slash has to go: with `out/`, adding `.gamesim-new` to the path would name something
// inside the folder instead of beside it.
fs::path Normal(const std::string& dir) {
    fs::path path = fs::path(dir).lexically_normal();
    if (!path.has_filename() && path.has_parent_path()) path = path.parent_path();
    return path;
}

// One row's place in a variant's lines, and what it is sorted by.
struct RowRef {
    int64_t at = 0;
    int date = 0;
    int device = 0;
    // Points into the text collected for the variant, which must stay unchanged while rows refer
    // to it.
    const std::string* lines = nullptr;
    size_t offset = 0;
    size_t length = 0;
};

// `{"event_date":"YYYYMMDD","event_timestamp":"N",...`: the two come first in every row written.
bool ReadTimes(std::string_view line, int& date, int64_t& at) {
    constexpr std::string_view kDate = "{\"event_date\":\"", kTime = "\",\"event_timestamp\":\"";
    // The length is tested here so that the slices below stay within the line.
    if (line.substr(0, kDate.size()) != kDate || line.size() < kDate.size() + 8 + kTime.size()) return false;
    date = 0;
    for (char c : line.substr(kDate.size(), 8)) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        // The date becomes one number, 20240131 for 31 January 2024, so comparing numbers compares
        // days.
        date = date * 10 + (c - '0');
    }
    const size_t time = kDate.size() + 8;
    if (line.substr(time, kTime.size()) != kTime) return false;
    at = 0;
    size_t i = time + kTime.size();
    // At least one digit is required, so an empty or negative timestamp is refused instead of
    // being read as 0.
    if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
    for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) at = at * 10 + (line[i] - '0');
    return true;
}

// Writes the rows from `begin` up to but not including `end`; each brings its own line end. On
// failure the partial file stays, and the caller removes it with its folder.
bool WriteDay(const fs::path& path, const std::vector<RowRef>& rows, size_t begin, size_t end, std::string& error) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        error = path.string() + ": cannot be written";
        return false;
    }
    bool ok = true;
    for (size_t i = begin; i < end && ok; ++i) {
        ok = std::fwrite(rows[i].lines->data() + rows[i].offset, 1, rows[i].length, out) == rows[i].length;
    }
    // The call stands before `&& ok` so that it runs even after a failed write: the file gets
    // closed, and an error that shows only at the flush or the close still counts.
    ok = std::fflush(out) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) error = path.string() + ": cannot be written (is the disk full?)";
    return ok;
}

}  // namespace

// Gives one folder name for each variant, in the same order; a lone variant gets an empty name,
// meaning the export folder itself. The variants `a b` and `a/b` become `a_b` and `a_b-2`. The
// check and the writer both call this, so the same list must give the same names.
std::vector<std::string> VariantFolders(const std::vector<std::string>& variants) {
    std::vector<std::string> folders;
    if (variants.size() <= 1) return std::vector<std::string>(variants.size(), "");
    std::set<std::string> taken;
    for (const std::string& name : variants) {
        std::string stem;
        for (char c : name) stem += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
        if (stem.empty()) stem = "variant";
        std::string folder = stem;
        // Tried until free, as a numbered name may itself be taken by a variant called just that.
        for (int n = 2; taken.count(folder); ++n) folder = fmt::format("{}-{}", stem, n);
        taken.insert(folder);
        folders.push_back(folder);
    }
    return folders;
}

std::optional<std::string> ExportFolderProblem(const std::string& dir, const std::vector<std::string>& variants,
                                               const ExportShard& shard) {
    const fs::path path = Normal(dir);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A missing folder is fine if its parent exists, since the writer makes only the last level.
    if (!fs::exists(status)) {
        const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
        if (!fs::is_directory(parent, ec)) return fmt::format("--export-analytics: {}: no such folder", parent.string());
        return std::nullopt;
    }
    if (!fs::is_directory(status)) return fmt::format("--export-analytics: {} is not a folder", path.string());
    const std::vector<std::string> folders = VariantFolders(variants);
    for (const auto& entry : fs::directory_iterator(path, ec)) {
        const std::string name = entry.path().filename().string();
        std::string stranger;
        // With several variants the top level may hold only their folders, each with nothing but
        // day files of this shard; with one, only the day files themselves. Not every variant's
        // folder has to be there.
        if (entry.is_directory(ec) && std::count(folders.begin(), folders.end(), name) > 0) {
            stranger = Stranger(entry.path(), shard);
        } else if (!(folders.size() <= 1 && entry.is_regular_file(ec) && IsDayFile(name, shard))) {
            stranger = entry.path().string();
        }
        if (!stranger.empty()) {
            return fmt::format("--export-analytics: {} holds {}, which is not part of an analytics export of this study{}: give a "
                               "new or empty folder",
                               path.string(), stranger, shard.count > 1 ? fmt::format(" and shard {}/{}", shard.index, shard.count) : "");
        }
    }
    if (ec) return fmt::format("--export-analytics: {}: cannot be read: {}", path.string(), ec.message());
    return std::nullopt;
}

std::optional<ExportWritten> WriteExportFolder(const std::string& dir, const results::ResultsFile& file, std::string& error) {
    const std::vector<std::string>& variants = file.Info().variants;
    // Looked at again: what is there now is replaced, and it must still be only an earlier export.
    const ExportShard shard{file.Info().shardIndex, file.Info().shardCount};
    if (auto problem = ExportFolderProblem(dir, variants, shard)) {
        error = *problem;
        return std::nullopt;
    }
    const std::vector<std::string> folders = VariantFolders(variants);
    // Runs in step with `variants` and `folders`: one index stands for the same variant in all
    // three.
    std::vector<std::vector<std::pair<int, std::string>>> byVariant(variants.size());  // (device, lines)
    const bool read = file.ReadExported(
        [&](int device, const std::string& variant, std::string lines) {
            const auto it = std::find(variants.begin(), variants.end(), variant);
            if (it != variants.end()) byVariant[static_cast<size_t>(it - variants.begin())].emplace_back(device, std::move(lines));
            return true;
        },
        error);
    if (!read) return std::nullopt;

    const fs::path path = Normal(dir);
    // Made beside it, under names of gamesim's own.
    const fs::path partial = path.string() + ".gamesim-new", old = path.string() + ".gamesim-old";
    std::error_code ec;
    // What an interrupted run left must go first: create_directory returns false for a folder that
    // exists, which would count as a failure.
    fs::remove_all(partial, ec);
    ExportWritten written;
    auto fail = [&](std::string why) -> std::optional<ExportWritten> {
        error = std::move(why);
        fs::remove_all(partial, ec);
        return std::nullopt;
    };
    if (!fs::create_directory(partial, ec)) return fail(fmt::format("{}: cannot be made: {}", partial.string(), ec.message()));
    for (size_t v = 0; v < variants.size(); ++v) {
        const fs::path folder = folders[v].empty() ? partial : partial / folders[v];
        if (!folders[v].empty() && !fs::create_directory(folder, ec)) {
            return fail(fmt::format("{}: cannot be made: {}", folder.string(), ec.message()));
        }
        std::vector<RowRef> rows;
        for (const auto& [device, lines] : byVariant[v]) {
            for (size_t start = 0; start < lines.size();) {
                size_t end = lines.find('\n', start);
                // Taken past the line break, so the row's length includes it.
                end = end == std::string::npos ? lines.size() : end + 1;
                RowRef row{0, 0, device, &lines, start, end - start};
                if (!ReadTimes(std::string_view(lines).substr(start, end - start), row.date, row.at)) {
                    return fail(fmt::format("{}: device {}: an analytics export row without its date and time", file.Path(), device));
                }
                rows.push_back(row);
                start = end;
            }
        }
        // A device's rows are in time order already: sorting by device and place keeps that order
        // among rows of one microsecond.
        std::sort(rows.begin(), rows.end(), [](const RowRef& a, const RowRef& b) {
            if (a.date != b.date) return a.date < b.date;
            if (a.at != b.at) return a.at < b.at;
            if (a.device != b.device) return a.device < b.device;
            return a.offset < b.offset;
        });
        // Sorting by date first puts a day's rows side by side. Dates 20240131, 20240131, 20240201
        // give two files, of rows 0 to 1 and row 2; a day without rows gets no file.
        for (size_t begin = 0; begin < rows.size();) {
            size_t end = begin;
            while (end < rows.size() && rows[end].date == rows[begin].date) ++end;
            // WriteDay has put its reason in `error` already; `fail` keeps it and clears the
            // unfinished folder away.
            if (!WriteDay(folder / fmt::format("events_{:08}{}.json", rows[begin].date, Suffix(shard)), rows, begin, end, error)) return fail(error);
            ++written.files;
            written.rows += end - begin;
            begin = end;
        }
    }
    // The earlier export goes only once the new one is whole.
    fs::remove_all(old, ec);
    if (fs::exists(path, ec)) {
        // The earlier export is moved aside, not deleted, because a rename cannot replace a folder
        // that holds files, and it may have to come back.
        fs::rename(path, old, ec);
        if (ec) return fail(fmt::format("{}: cannot be replaced: {}", path.string(), ec.message()));
    }
    fs::rename(partial, path, ec);
    if (ec) {
        // Kept before the rename back, which overwrites `ec` with its own outcome.
        const std::string why = ec.message();
        // Puts the earlier export back in its place if the new one could not take it.
        fs::rename(old, path, ec);
        return fail(fmt::format("{}: cannot be written: {}", path.string(), why));
    }
    fs::remove_all(old, ec);
    return written;
}

}  // namespace gamesim::exporting
