#pragma once
// Switches of the template's monetisation module that hold for the whole run. Class-level.

namespace tmpl {

class Monetization {
public:
    // Whether the ad module writes its progress lines (module start-ups and the like) to the
    // log. Off unless the host turns it on.
    static bool VerboseLogging();
    static void SetVerboseLogging(bool on);

    // Public for ClassState; use the static operations.
    Monetization() = default;

private:
    static Monetization& Class();

    bool verboseLogging_ = false;
};

}  // namespace tmpl
