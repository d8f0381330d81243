#pragma once
// The banner ad network SDK: one start-up, banner views that the game creates, loads, shows,
// hides and destroys, and an executor that runs actions on the main loop.
//
// Threads: the game calls every method on the main thread, except PostToMainLoop, which any
// thread may call. The SDK delivers its notices (start-up completion, loaded, load failed,
// full-screen opened and closed, paid) on a thread of its own choosing, often not the main
// thread, and never from inside the call that caused them. A listener that touches game
// state posts its work to the main loop first.
//
// Failures: no method throws. A load that cannot be served answers with "load failed"; a
// query the SDK cannot answer returns 0.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdk {

// How far the start-up got with each mediated adapter; informational only.
struct AdapterStatus {
    std::string name;
    bool ready = false;
    std::string description;
};
struct InitializationStatus {
    std::vector<AdapterStatus> adapters;
};

// A banner size in density-independent units.
struct AdSize {
    // Width marker: the full width of the screen, whatever it is.
    static constexpr int kFullWidth = -1;
    int width = 0;
    int height = 0;
    friend bool operator==(const AdSize&, const AdSize&) = default;
};

enum class AdPosition { Top, Bottom };
std::string_view AdPositionName(AdPosition position);  // "top", "bottom"

// One ad request. Extra parameters go to the network as given, in order.
struct AdRequest {
    struct Extra {
        std::string key;
        std::string value;
        friend bool operator==(const Extra&, const Extra&) = default;
    };
    std::vector<Extra> extras;

    AdRequest& AddExtra(std::string key, std::string value) {
        extras.push_back({std::move(key), std::move(value)});
        return *this;
    }
};

struct LoadError {
    int code = 0;
    std::string domain;
    std::string message;
};

// How the network arrived at a paid value.
enum class PrecisionType { Unknown, Estimated, PublisherProvided, Precise };

// What one paid impression earned.
struct AdValue {
    int64_t valueMicros = 0;  // millionths of the currency unit
    std::string currencyCode;
    PrecisionType precision = PrecisionType::Unknown;
};

// Notices of one banner view. Called on an SDK thread (any thread, possibly the main one),
// one at a time per view, never after the view's Destroy() has returned.
class BannerViewListener {
public:
    virtual ~BannerViewListener() = default;
    // An ad is loaded into the view; it is on screen unless the view is hidden. A view that
    // refreshes by itself reports each round again.
    virtual void OnLoaded() {}
    virtual void OnLoadFailed(const LoadError& /*error*/) {}
    // The ad took over the screen (an expanded banner), and gave it back (the player
    // collapsed it or closed the overlay).
    virtual void OnFullScreenOpened() {}
    virtual void OnFullScreenClosed() {}
    // An impression was paid for.
    virtual void OnPaid(const AdValue& /*value*/) {}
};

// One banner slot on screen. Created by BannerNetworkSdk::CreateBannerView and owned by the
// caller. Main thread only.
class BannerView {
public:
    // Dropping a view without Destroy() releases it the same way, silently.
    virtual ~BannerView() = default;

    // The view does not own the listener; it must outlive the view or be replaced first.
    // Replaces any earlier listener; nullptr stops the notices.
    virtual void SetListener(BannerViewListener* listener) = 0;
    // Asks for an ad; the answer (loaded or load failed) comes later on an SDK thread.
    virtual void Load(const AdRequest& request) = 0;
    // A new view is shown; a hidden one shows its ad again. Both are harmless when repeated.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Takes the view off the screen for good and drops its pending loads. When it returns,
    // no notice of this view is being delivered and none will be. Later calls do nothing.
    virtual void Destroy() = 0;
    // Height of the view on screen in pixels, known from its size before anything has
    // loaded; 0 when the SDK cannot tell yet.
    virtual float GetHeightInPixels() const = 0;
};

class BannerNetworkSdk {
public:
    virtual ~BannerNetworkSdk() = default;

    // Main thread. Starts the SDK; `onComplete` runs once, later, on an SDK thread, with the
    // status of the start-up. Each call gets its own completion. An SDK that cannot start
    // never completes; nothing times out.
    virtual void Initialize(std::function<void(const InitializationStatus&)> onComplete) = 0;

    // Main thread. A new banner view of this ad unit, size and screen position; it loads
    // nothing until asked. Never null: a view that cannot be served answers its loads with
    // "load failed".
    virtual std::unique_ptr<BannerView> CreateBannerView(const std::string& adUnitId, const AdSize& size,
                                                         AdPosition position) = 0;

    // Main thread. The size of an anchored adaptive banner laid out for landscape, for a
    // width in density-independent units (AdSize::kFullWidth: the screen's full width).
    virtual AdSize LandscapeAdaptiveSize(int width) const = 0;

    // Any thread. Queues `action`; it runs on the main loop in a later frame, in posting
    // order, never inside this call.
    virtual void PostToMainLoop(std::function<void()> action) = 0;
};

// Forwarding wrappers: override one method to decorate or fault a back-end (a recorder that
// writes the trace, a back-end that fails only one ad unit).
class ForwardingBannerViewListener : public BannerViewListener {
public:
    explicit ForwardingBannerViewListener(BannerViewListener* inner = nullptr) : inner_(inner) {}
    void SetInner(BannerViewListener* inner) { inner_ = inner; }

    void OnLoaded() override {
        if (inner_) inner_->OnLoaded();
    }
    void OnLoadFailed(const LoadError& error) override {
        if (inner_) inner_->OnLoadFailed(error);
    }
    void OnFullScreenOpened() override {
        if (inner_) inner_->OnFullScreenOpened();
    }
    void OnFullScreenClosed() override {
        if (inner_) inner_->OnFullScreenClosed();
    }
    void OnPaid(const AdValue& value) override {
        if (inner_) inner_->OnPaid(value);
    }

protected:
    BannerViewListener* inner_;
};

class ForwardingBannerView : public BannerView {
public:
    explicit ForwardingBannerView(std::unique_ptr<BannerView> inner) : inner_(std::move(inner)) {}

    void SetListener(BannerViewListener* listener) override { inner_->SetListener(listener); }
    void Load(const AdRequest& request) override { inner_->Load(request); }
    void Show() override { inner_->Show(); }
    void Hide() override { inner_->Hide(); }
    void Destroy() override { inner_->Destroy(); }
    float GetHeightInPixels() const override { return inner_->GetHeightInPixels(); }

protected:
    std::unique_ptr<BannerView> inner_;
};

class ForwardingBannerNetworkSdk : public BannerNetworkSdk {
public:
    explicit ForwardingBannerNetworkSdk(BannerNetworkSdk& inner) : inner_(inner) {}

    void Initialize(std::function<void(const InitializationStatus&)> onComplete) override {
        inner_.Initialize(std::move(onComplete));
    }
    std::unique_ptr<BannerView> CreateBannerView(const std::string& adUnitId, const AdSize& size,
                                                 AdPosition position) override {
        return inner_.CreateBannerView(adUnitId, size, position);
    }
    AdSize LandscapeAdaptiveSize(int width) const override { return inner_.LandscapeAdaptiveSize(width); }
    void PostToMainLoop(std::function<void()> action) override { inner_.PostToMainLoop(std::move(action)); }

protected:
    BannerNetworkSdk& inner_;
};

}  // namespace sdk
