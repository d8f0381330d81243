#pragma once
// Textures and sprites as plain data: what the game writes, tests read.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/ui/color.h"

namespace engine {

enum class TextureWrapMode { Repeat, Clamp };

class Texture2D {
public:
    Texture2D(int width, int height) : width_(width), height_(height), pixels_(static_cast<size_t>(width * height)) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;

    // Row 0 is the bottom row.
    void SetPixels32(std::vector<Color32> pixels) { pixels_ = std::move(pixels); }
    const std::vector<Color32>& GetPixels32() const { return pixels_; }
    Color32 GetPixel(int x, int y) const { return pixels_[static_cast<size_t>(y * width_ + x)]; }
    // Uploads what was written; counted so tests can see it happened.
    void Apply() { ++applyCount_; }
    int ApplyCount() const { return applyCount_; }

private:
    int width_;
    int height_;
    std::vector<Color32> pixels_;
    int applyCount_ = 0;
};

// A named image the interface draws (the game refers to sprites by name in rich text too).
struct Sprite {
    std::string name;
};
using SpriteRef = std::shared_ptr<const Sprite>;

}  // namespace engine
