/*
 * Turns a session's trace records into marks on a fixed set of lanes, in one pass from first to
 * last. Builder picks a handler by the record's kind, and the handlers add ticks at once or open
 * spans that later records close. Spans still going wait in open_, backOff_ and gate_, and the
 * handlers share what earlier records told them, such as placements, show requests and banner
 * kinds, so the records have to come in session order. After the last record, Build closes what is
 * left in open_ and gate_ at that record's time.
 */
#include "gamesim/report/session_lanes.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "gamesim/session/record_fields.h"

namespace gamesim::report {

namespace {

using Json = nlohmann::ordered_json;

std::string Seconds(double s) { return fmt::format("{:.1f} s", s); }

// The banner network's views are the adaptive or the collapsible banner, as their load says.
std::string BannerKind(const Json& args) {
    // Argument 0 is the view, so the search starts at 1. rfind from position 0 tests for a prefix,
    // so what follows the equals sign makes no difference. Arguments that are not an array give
    // adaptive.
    for (size_t i = 1; args.is_array() && i < args.size(); ++i) {
        if (ArgOf(args, i).rfind("collapsible=", 0) == 0) return "collapsible";
    }
    return "adaptive";
}

struct OpenSpan {
    double start = 0.0;
    std::string label;
    std::vector<size_t> records;
};

class Builder {
public:
    explicit Builder(const std::vector<sim::TraceRecord>& records) : records_(records) {
        // The handlers put these ids together from a prefix and a format or banner kind, such as
        // "load:" + "rewarded", so an id changed here has to change there and in LaneOf too.
        lanes_.lanes = {
            {"cover", "loading cover", "start-up"},
            {"ad:interstitial", "interstitial", "full-screen ads"},
            {"ad:rewarded", "rewarded", "full-screen ads"},
            {"ad:app_open", "app-open", "full-screen ads"},
            {"banner:adaptive", "adaptive banner", "banners"},
            {"banner:collapsible", "collapsible banner", "banners"},
            {"banner:mediation", "mediation banner", "banners"},
            {"gate", "interstitial gate", "ad decisions"},
            {"lock", "app-open lock", "ad decisions"},
            {"load:interstitial", "interstitial loads", "loads"},
            {"load:rewarded", "rewarded loads", "loads"},
            {"load:app_open", "app-open loads", "loads"},
            {"load:adaptive", "adaptive banner loads", "loads"},
            {"load:collapsible", "collapsible banner loads", "loads"},
            {"analytics", "analytics events", "game"},
            {"player", "player actions", "game"},
            {"app", "app paused, time scale 0", "game"},
            {"checks", "session checks", "game"},
        };
    }

    SessionLanes Build() {
        // The interstitial gate is closed from the start until its start delay is over.
        gate_ = OpenSpan{0.0, "start delay", {}};
        for (size_t i = 0; i < records_.size(); ++i) {
            const sim::TraceRecord& r = records_[i];
            // The clock is followed for all records, also those of kinds that draw nothing, so no
            // change of pace is lost.
            Clock(r);
            if (r.kind == "cover") Cover(i, r);
            else if (r.kind == "sdk") Sdk(i, r);
            else if (r.kind == "ad") Ad(i, r);
            else if (r.kind == "fault") Fault(i, r);
            else if (r.kind == "analytics") Tick("analytics", r.rt, "event", FieldOr(r.fields, "name", ""), i);
            else if (r.kind == "player") Player(i, r);
        }
        const double end = records_.empty() ? 0.0 : records_.back().rt;
        lanes_.end = end;
        // What is still going on at the end of the session ends with it.
        for (auto& [key, span] : open_) Close(key.substr(0, key.find('#')), span, end, span.label + " (until the end)", TypeOf(key));
        if (gate_) Close("gate", *gate_, end, "closed: " + gate_->label + " (until the end)", "closed");
        if (!records_.empty()) lanes_.clock.emplace_back(records_.back().rt, records_.back().t);
        // The result is moved out, so a Builder is good for one Build.
        return std::move(lanes_);
    }

private:
    // Keeps the corners of the clock's curve and its newest point. After (0, 0), (1, 1) and (2, 2)
    // both slopes are 1, so (1, 1) is dropped; a next point (3, 2) gives slope 0 after slope 1, so
    // (2, 2) stays as the corner where the game clock stopped.
    void Clock(const sim::TraceRecord& r) {
        auto& c = lanes_.clock;
        if (!c.empty() && c.back().first == r.rt && c.back().second == r.t) return;
        // Three points on one line: the middle one says nothing.
        if (c.size() >= 2) {
            const auto [x0, y0] = c[c.size() - 2];
            const auto [x1, y1] = c.back();
            // With no step in real time there is no slope. NAN makes the comparison below false,
            // so the middle point is kept and a jump of the game clock within one instant
            // survives.
            const double slopeBefore = x1 > x0 ? (y1 - y0) / (x1 - x0) : NAN;
            const double slopeAfter = r.rt > x1 ? (r.t - y1) / (r.rt - x1) : NAN;
            if (std::abs(slopeBefore - slopeAfter) < 1e-6) c.pop_back();
        }
        c.emplace_back(r.rt, r.t);
    }

    void Push(Mark mark) { lanes_.marks.push_back(std::move(mark)); }

    void Tick(const std::string& lane, double at, std::string type, std::string label, size_t record) {
        Push({lane, false, at, at, std::move(type), std::move(label), {record}});
    }

    // Writes the mark and no more: taking the span out of open_, backOff_ or gate_ is the caller's
    // work. An empty type is replaced by what KindOf says of the lane.
    void Close(const std::string& lane, const OpenSpan& span, double end, std::string label, std::string type = "") {
        Push({lane, true, span.start, end, type.empty() ? KindOf(lane) : type, std::move(label), span.records});
    }

    static std::string KindOf(const std::string& lane) {
        if (lane.rfind("ad:", 0) == 0) return "on screen";
        if (lane.rfind("load:", 0) == 0) return "loading";
        return "span";
    }
    // What a span open under `key` is, when it runs to the end of the session.
    static std::string TypeOf(const std::string& key) {
        // A sub-key doubles as the type: "banner:adaptive#expanded" gives "expanded", and the part
        // before the hash is the lane. The handlers pass the same words to End, so a span that
        // ends normally has the same type whether a record or the session's end closes it.
        if (const auto hash = key.find('#'); hash != std::string::npos) return key.substr(hash + 1);
        if (key == "cover") return "up";
        if (key == "lock") return "held";
        if (key == "banner:mediation") return "shown";
        return KindOf(key);
    }

    // Spans keyed by lane plus a sub-key where a lane holds two at once.
    void Open(const std::string& key, double at, std::string label, size_t record) {
        if (open_.count(key)) return;  // already going: a repeat
        // The list starts with the opening record and End appends the closing one, so a mark's
        // records stay in trace order.
        open_[key] = OpenSpan{at, std::move(label), {record}};
    }
    // Callers use this for the length they put in End's suffix, which works because arguments are
    // evaluated before End runs and erases the span. With no span open the length comes to 0.0 s,
    // and End drops the text.
    double Started(const std::string& key, double otherwise) const {
        auto it = open_.find(key);
        return it == open_.end() ? otherwise : it->second.start;
    }
    // False means nothing was open under `key`. Callers that care then draw a tick, so a closing
    // notice that comes twice shows as a repeat and not as a second span.
    bool End(const std::string& key, double at, size_t record, const std::string& suffix = "", const std::string& type = "") {
        auto it = open_.find(key);
        if (it == open_.end()) return false;
        // Moved out first, because erase destroys the map entry.
        OpenSpan span = std::move(it->second);
        open_.erase(it);
        span.records.push_back(record);
        const std::string lane = key.substr(0, key.find('#'));
        Close(lane, span, at, span.label + suffix, type);
        return true;
    }

    void Cover(size_t i, const sim::TraceRecord& r) {
        if (FieldOr(r.fields, "event", "") == "opened") {
            Open("cover", r.rt, "loading cover (" + FieldOr(r.fields, "by", "") + ")", i);
        } else {
            // An event other than "opened" counts as the cover closing; with no cover up it draws
            // nothing.
            End("cover", r.rt, i, ", " + Seconds(r.rt - Started("cover", r.rt)), "up");
        }
    }

    void Sdk(size_t i, const sim::TraceRecord& r) {
        const std::string sdk = FieldOr(r.fields, "sdk", "");
        const std::string call = FieldOr(r.fields, "call", "");
        const Json& args = FieldOf(r.fields, "args");
        // A notice the SDK sent again, or for an ad that is gone, changes nothing: the game
        // ignores it, and so do the spans.
        const std::string fault = FieldOr(r.fields, "fault", "");
        if (fault == "duplicate_notice" || fault == "stale_notice") {
            // Returning here keeps the repeat from the handlers below, where a second
            // OnAdLoadFailed would count one more failure and restart the back-off wait.
            return Tick(LaneOfSdk(sdk, args), r.rt, "repeat", call + " again (" + fault + ")", i);
        }
        if (sdk == "mediation") return Mediation(i, r, call, args);
        if (sdk == "banner") return Banner(i, r, call, args);
    }

    void Mediation(size_t i, const sim::TraceRecord& r, const std::string& call, const Json& args) {
        const std::string format = ArgOf(args, 0);
        const std::string ad = "ad:" + format, load = "load:" + format;
        if (call == "LoadAd") {
            LoadStarted(format, r.rt, i);
        } else if (call == "OnAdLoaded") {
            // The first notice after a LoadAd finds the load span open and ends it; a further one
            // finds none and becomes a repeat tick.
            if (!End(load, r.rt, i, " from " + ArgOf(args, 2))) Tick(load, r.rt, "repeat", format + " loaded again", i);
        } else if (call == "OnAdLoadFailed") {
            LoadFailed(format, r.rt, i, ArgOf(args, 3));
        } else if (call == "ShowAd") {
            // Kept until the ad is displayed or fails to; a newer ShowAd for the format replaces
            // it.
            showAsked_[format] = i;
        } else if (call == "OnAdDisplayed") {
            // Only an ad the game asked to show goes on screen: anything else is a repeated notice.
            auto asked = showAsked_.find(format);
            if (open_.count(ad) || asked == showAsked_.end()) return Tick(ad, r.rt, "repeat", format + " displayed again", i);
            Open(ad, r.rt, format + " at " + Placement(format), i);
            // The display notice opened the span, so the earlier request goes in front of it to
            // keep the records in trace order.
            open_[ad].records.insert(open_[ad].records.begin(), asked->second);
            showAsked_.erase(asked);
        } else if (call == "OnAdHidden") {
            // Noted only while the gate is closed, for Gate to tell how long after the ad it
            // reopened.
            if (gate_) lastClose_ = r.rt;
            if (!End(ad, r.rt, i, ", " + Seconds(r.rt - Started(ad, r.rt)))) Tick(ad, r.rt, "repeat", format + " hidden again", i);
        } else if (call == "OnAdDisplayFailed") {
            // The failure uses up the request, so a display notice that follows without a new
            // ShowAd counts as a repeat.
            showAsked_.erase(format);
            // An ad already on screen ends as a failed span; one that never got there leaves a
            // tick.
            if (!End(ad, r.rt, i, ", then failed to display", "failed")) {
                Tick(ad, r.rt, "failed", format + " at " + Placement(format) + " failed to display", i);
            }
        } else if (call == "OnAdRevenuePaid") {
            Tick(ad, r.rt, "paid", format + " paid " + ArgOf(args, 3) + " USD", i);
        } else if (call == "OnAdReceivedReward") {
            Tick(ad, r.rt, "reward", "reward granted", i);
        } else if (call == "ShowBanner") {
            Open("banner:mediation", r.rt, "mediation banner shown", i);
        } else if (call == "HideBanner") {
            End("banner:mediation", r.rt, i, "", "shown");
        }
    }

    // Until a request or an attempt has named a placement the format stands in for it, as in
    // "rewarded at rewarded".
    std::string Placement(const std::string& format) const {
        auto it = placement_.find(format);
        return it == placement_.end() ? format : it->second;
    }

    void LoadStarted(const std::string& format, double at, size_t i) {
        const std::string load = "load:" + format;
        // A new load ends the wait that the last failure began. A failure at 10.0 s and a load at
        // 12.5 s give "back-off wait 2.5 s after 1 failure(s)", and the load's record then belongs
        // to both the wait and the new load span.
        if (auto wait = backOff_.find(format); wait != backOff_.end()) {
            OpenSpan span = std::move(wait->second);
            backOff_.erase(wait);
            span.records.push_back(i);
            Close(load, span, at, "back-off wait " + Seconds(at - span.start) + span.label, "back-off");
        }
        Open(load, at, format + " load", i);
    }

    void LoadFailed(const std::string& format, double at, size_t i, const std::string& why) {
        const std::string load = "load:" + format;
        // With no load open, the failure still draws its tick and starts a wait. A wait already
        // held for the format is replaced, so it counts from the newest failure.
        End(load, at, i, " failed", "loading");
        Tick(load, at, "failed", format + " load failed" + (why.empty() ? "" : " (" + why + ")"), i);
        ++failures_[format];
        backOff_[format] = OpenSpan{at, " after " + std::to_string(failures_[format]) + " failure(s)", {i}};
    }

    void Banner(size_t i, const sim::TraceRecord& r, const std::string& call, const Json& args) {
        const std::string view = ArgOf(args, 0);
        if (call == "load") {
            const std::string kind = BannerKind(args);
            // Later calls are matched by view alone, so the kind, and with it the lane, has to be
            // remembered here.
            bannerKinds_[view] = kind;
            Tick("banner:" + kind, r.rt, "requested", kind + " banner requested (view " + view + ")", i);
            return LoadStarted(kind, r.rt, i);
        }
        auto known = bannerKinds_.find(view);
        // A view whose load is not in the trace has no kind and so no lane; its calls are left
        // out.
        if (known == bannerKinds_.end()) return;
        const std::string kind = known->second, lane = "banner:" + kind;
        if (call == "loaded") {
            // A notice that finds no load open returns before the failure count is reset.
            if (!End("load:" + kind, r.rt, i, " filled")) return Tick(lane, r.rt, "repeat", kind + " banner loaded again", i);
            failures_[kind] = 0;
            Tick(lane, r.rt, "loaded", kind + " banner loaded (view " + view + ")", i);
        } else if (call == "load_failed") {
            Tick(lane, r.rt, "failed", kind + " banner failed to load (view " + view + ")", i);
            LoadFailed(kind, r.rt, i, "");
        } else if (call == "show") {
            Open(lane + "#shown", r.rt, kind + " banner shown (view " + view + ")", i);
        } else if (call == "hide" || call == "destroy") {
            // The expanded span ends first, since it lies within the shown one; if the banner was
            // not expanded this does nothing. The two keys differ after the hash, which lets both
            // spans run in one lane at once.
            End(lane + "#expanded", r.rt, i, "", "expanded");
            End(lane + "#shown", r.rt, i, call == "hide" ? ", then hidden" : ", then destroyed", "shown");
        } else if (call == "opened") {
            Open(lane + "#expanded", r.rt, kind + " banner expanded", i);
        } else if (call == "closed") {
            End(lane + "#expanded", r.rt, i, "", "expanded");
            Tick(lane, r.rt, "collapsed", kind + " banner collapsed", i);
        } else if (call == "paid") {
            Tick(lane, r.rt, "paid", kind + " banner paid " + ArgOf(args, 1) + " micros " + ArgOf(args, 2), i);
        }
    }

    void Ad(size_t i, const sim::TraceRecord& r) {
        const std::string format = FieldOr(r.fields, "format", "");
        const std::string event = FieldOr(r.fields, "event", "");
        if (event == "requested") {
            // The label of the ad on screen takes its placement from here, and a gate that closes
            // in the same frame is put down to this request.
            placement_[format] = FieldOr(r.fields, "placement", "");
            lastRequest_ = {r.frame, format + " at " + placement_[format]};
        } else if (event == "closed" && FieldOr(r.fields, "reason", "") != "ShowSucceeded") {
            // ShowSucceeded draws nothing here, because the time on screen comes from the SDK's
            // notices.
            Tick("ad:" + format, r.rt, "refused",
                 format + " at " + FieldOr(r.fields, "placement", "") + " not shown (" + FieldOr(r.fields, "reason", "") + ")", i);
        } else if (event == "answered" && FieldOr(r.fields, "outcome", "") != "shown") {
            Tick("ad:" + format, r.rt, "refused",
                 format + " at " + FieldOr(r.fields, "placement", "") + " not shown (" + FieldOr(r.fields, "outcome", "") + ")", i);
        } else if (event == "attempt") {
            // If the ad is then displayed, its span's label says through this where the attempt
            // came from.
            placement_[format] = "app_open (" + FieldOr(r.fields, "from", "") + ")";
            if (FieldOr(r.fields, "result", "") != "shown") {
                Tick("ad:" + format, r.rt, "refused", "app-open attempt (" + FieldOr(r.fields, "from", "") + ") refused", i);
            }
        } else if (event == "gate") {
            Gate(i, r);
        } else if (event == "lock") {
            const int count = FieldOr(r.fields, "count", 0);
            // The count may rise and fall within one hold: 1, 2, 1, 0 give one span from the first
            // 1 to the 0, labelled "app-open lock held (2 at most)". The peak then goes back to 0
            // for the next hold.
            if (count > 0 && !open_.count("lock")) Open("lock", r.rt, "app-open lock held", i);
            if (count > 0) lockPeak_ = std::max(lockPeak_, count);
            if (count <= 0) {
                End("lock", r.rt, i, " (" + std::to_string(lockPeak_) + " at most)", "held");
                lockPeak_ = 0;
            }
        }
    }

    void Gate(size_t i, const sim::TraceRecord& r) {
        const bool open = FieldOr(r.fields, "open", false);
        if (!open) {
            // A gate already closed keeps its first start and cause, also when that is the start
            // delay set in Build.
            if (gate_) return;
            // A request from an earlier frame is not taken as the cause; the general words are
            // used instead.
            const std::string cause = lastRequest_.first == r.frame ? lastRequest_.second : "a full-screen ad";
            gate_ = OpenSpan{r.rt, cause, {i}};
            // A time left from an earlier closure must not be measured against this one's
            // reopening.
            lastClose_.reset();
            return;
        }
        if (!gate_) return;
        gate_->records.push_back(i);
        std::string label = "closed: " + gate_->label;
        // With the gate closed at 20.0, the ad hidden at 35.0 and the gate open again at 65.0, the
        // label says "reopened 30.0 s after the ad closed". If no ad closed in between, it gives
        // the whole 45.0 s.
        if (lastClose_) label += ", reopened " + Seconds(r.rt - *lastClose_) + " after the ad closed";
        else label += ", " + Seconds(r.rt - gate_->start);
        Close("gate", *gate_, r.rt, label, "closed");
        gate_.reset();
    }

    void Fault(size_t i, const sim::TraceRecord& r) {
        const std::string sdk = FieldOr(r.fields, "sdk", "");
        const Json& args = FieldOf(r.fields, "args");
        Tick(LaneOfSdk(sdk, args), r.rt, "fault", "fault injected: " + FieldOr(r.fields, "fault", "") + " on " + FieldOr(r.fields, "notice", ""), i);
        // The ad has gone from the screen all the same, only without a word.
        if (sdk == "mediation" && FieldOr(r.fields, "fault", "") == "missing_hidden") {
            const std::string ad = "ad:" + ArgOf(args, 0);
            if (gate_) lastClose_ = r.rt;
            // The type is left empty, so the span stays "on screen" as after a normal end, and the
            // label alone tells the difference.
            End(ad, r.rt, i, ", " + Seconds(r.rt - Started(ad, r.rt)) + ", without its hidden notice");
        }
    }

    // The lane of the ad an SDK call or notice is about.
    std::string LaneOfSdk(const std::string& sdk, const Json& args) const {
        const std::string first = ArgOf(args, 0);
        if (sdk == "mediation") {
            // A first argument that is not one of the three full-screen formats puts the mark on
            // the mediation banner's lane.
            if (first == "interstitial" || first == "rewarded" || first == "app_open") return "ad:" + first;
            return "banner:mediation";
        }
        if (sdk == "banner") {
            auto known = bannerKinds_.find(first);
            return "banner:" + (known == bannerKinds_.end() ? std::string("adaptive") : known->second);
        }
        return "checks";
    }

    void Player(size_t i, const sim::TraceRecord& r) {
        const std::string action = FieldOr(r.fields, "action", "");
        const std::string target = FieldOr(r.fields, "target", "");
        Tick("player", r.rt, "action", action + (target.empty() ? "" : " " + target), i);
        if (action == "pause") {
            // The end is worked out from the target and not taken from a later record: "5" at 12.0
            // s gives a span from 12.0 to 17.0. atof reads an empty or non-numeric target as 0.0,
            // a pause without length.
            const double seconds = std::atof(target.c_str());
            Push({"app", true, r.rt, r.rt + seconds, "paused", "app paused for " + Seconds(seconds), {i}});
        } else if (action == "time_scale") {
            // A second 0 keeps the first start, as Open ignores repeats. Another scale with no
            // still span open draws nothing beyond the player tick.
            if (std::atof(target.c_str()) == 0.0) {
                Open("app#still", r.rt, "time scale 0", i);
            } else {
                End("app#still", r.rt, i, ", " + Seconds(r.rt - Started("app#still", r.rt)), "still");
            }
        } else if (action == "quit") {
            Push({"app", false, r.rt, r.rt, "quit", "the player quits", {i}});
        }
    }

    const std::vector<sim::TraceRecord>& records_;
    SessionLanes lanes_;
    std::map<std::string, OpenSpan> open_;  // by lane; a second span in one lane is keyed "lane#what"
    std::map<std::string, OpenSpan> backOff_;  // format -> the wait after its last failure
    std::map<std::string, int> failures_;
    std::map<std::string, std::string> placement_;
    std::map<std::string, size_t> showAsked_;
    std::map<std::string, std::string> bannerKinds_;
    std::pair<int64_t, std::string> lastRequest_{-1, ""};
    // Set while the gate is closed, empty while it is open.
    std::optional<OpenSpan> gate_;
    std::optional<double> lastClose_;
    int lockPeak_ = 0;
};

}  // namespace

// Gate and lock records have their own lanes, and other ad records go to their format's. An SDK
// record gets an ad lane only when mediation names a full-screen format; banner, cover, fault and
// player records fall through to "checks".
std::string SessionLanes::LaneOf(const sim::TraceRecord& record) {
    const auto& f = record.fields;
    if (record.kind == "ad") {
        const std::string event = FieldOr(f, "event", "");
        if (event == "gate") return "gate";
        if (event == "lock") return "lock";
        return "ad:" + FieldOr(f, "format", "");
    }
    if (record.kind == "sdk" && FieldOr(f, "sdk", "") == "mediation") {
        const Json& args = FieldOf(f, "args");
        const std::string format = args.is_array() && !args.empty() ? ValueOr<std::string>(args[0], "") : "";
        if (format == "interstitial" || format == "rewarded" || format == "app_open") return "ad:" + format;
    }
    if (record.kind == "analytics") return "analytics";
    return "checks";
}

// The pointers lead into this object's marks, so they hold only while it lives and its marks are
// not added to or reordered. The local vector hides the member of the same name, hence
// this->marks.
std::vector<const Mark*> SessionLanes::MarksOf(const std::string& lane) const {
    std::vector<const Mark*> marks;
    for (const Mark& m : this->marks) {
        if (m.lane == lane) marks.push_back(&m);
    }
    return marks;
}

// The Builder merely refers to `records`, which is enough as it is gone when this returns. The
// marks hold indices into that vector, so whoever follows them needs the same records in the same
// order.
SessionLanes BuildLanes(const std::vector<sim::TraceRecord>& records) { return Builder(records).Build(); }

}  // namespace gamesim::report
