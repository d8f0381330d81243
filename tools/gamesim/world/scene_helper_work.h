#pragma once
// The helpers' work as the world keeps it: fishing and construction tasks on the task board,
// and each second of a helper's working animation turned into a catch or a building step.

#include <limits>
#include <memory>
#include <vector>

#include "gamesim/world/scene_storage.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/template/characters/helper_behavior.h"
#include "platform/template/characters/helper_task.h"
#include "platform/template/world/construction_point.h"
#include "platform/template/world/fishing_place.h"

namespace gamesim {

class SceneHelperWork : public engine::Component {
public:
    static constexpr float kSecondsPerHit = 1.0f;
    static constexpr float kFishPerPlace = 10.0f;  // catches before a place is empty
    // An emptied place leaves the board and fills up again this long after; a finished site
    // stays built.
    static constexpr float kRefillSeconds = 20.0f;
    static constexpr int kHitsPerBuilding = 10;

    // Set in the scene.
    std::vector<engine::Ref<tmpl::HelperBehavior>> helpers;
    engine::Ref<SceneStorage> storage;  // where the catch goes

    // Puts the place's or the site's task on the board.
    void AddFishingPlace(tmpl::FishingPlace& place);
    void AddConstructionPoint(tmpl::ConstructionPoint& point);

    int Catches() const { return catches; }
    int PlacesEmptied() const { return placesEmptied; }
    int SitesBuilt() const { return sitesBuilt; }

protected:
    void OnUpdate() override;
    void OnDestroy() override;

private:
    struct Place {
        engine::Ref<tmpl::FishingPlace> place;
        std::shared_ptr<tmpl::FishingTask> task;
        double refillAt = -1.0;  // game time; negative while it has fish
    };
    struct Site {
        engine::Ref<tmpl::ConstructionPoint> point;
        std::shared_ptr<tmpl::ConstructionTask> task;
        int hits = 0;
    };

    void Hit(tmpl::HelperBehavior& helper);
    void Fish(Place& place);
    void Build(Site& site);
    void RefillPlaces(double now);

    std::vector<Place> places;
    std::vector<Site> sites;
    std::vector<float> working;  // per helper: seconds of work since its last hit
    // The soonest refill due (game time), so that the frames before it look at no place.
    double nextRefillAt = std::numeric_limits<double>::infinity();
    int catches = 0;
    int placesEmptied = 0;
    int sitesBuilt = 0;
};

}  // namespace gamesim
