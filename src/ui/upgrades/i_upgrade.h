#pragma once
// What the upgrades page knows of an upgrade: its name and icon, its stages with their
// prices and descriptions, and the step to the next stage. The template's global and local
// upgrades implement it and keep their stage in their saved state.

#include <string>

#include "platform/engine/ui/texture.h"
#include "platform/template/resources/resource.h"

// The numbers are stored in data assets; never reorder.
enum class UpgradeType : int {
    Global = 0,
    Local = 1,
};

class IUpgrade {
public:
    virtual ~IUpgrade() = default;

    virtual UpgradeType Type() const = 0;
    virtual std::string Title() const = 0;
    virtual engine::SpriteRef Icon() const = 0;
    // The current stage, from 0.
    virtual int UpgradeIndex() const = 0;
    // No stage after the current one.
    virtual bool IsMaxedOut() const = 0;
    virtual tmpl::Resource GetUpgradeCost(int stageId) const = 0;
    virtual std::string GetUpgradeDescription(int stageId) const = 0;
    // Moves to the next stage; the upgrade then reports that it was upgraded.
    virtual void UpgradeStage() = 0;
    virtual bool IsHighlighted() const = 0;
    virtual void SetIsHighlighted(bool highlighted) = 0;
    // The level shown to the player: UpgradeIndex() + 1 for the template's upgrades.
    virtual int UpgradeLevel() const = 0;
};
