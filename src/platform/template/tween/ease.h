#pragma once
// Easing curves of the tween library, numbered as the game's data refers to them.

namespace tmpl {

struct Ease {
    // The numbers are stored in scenes and assets; never reorder.
    enum class Type : int {
        Linear = 0,
        QuadIn = 1, QuadOut = 2, QuadInOut = 3,
        CubicIn = 4, CubicOut = 5, CubicInOut = 6,
        QuartIn = 7, QuartOut = 8, QuartInOut = 9,
        QuintIn = 10, QuintOut = 11, QuintInOut = 12,
        SineIn = 13, SineOut = 14, SineInOut = 15,
        CircIn = 16, CircOut = 17, CircInOut = 18,
        ExpoIn = 19, ExpoOut = 20, ExpoInOut = 21,
        ElasticIn = 22, ElasticOut = 23, ElasticInOut = 24,
        BackIn = 25, BackOut = 26, BackInOut = 27,
        BounceIn = 28, BounceOut = 29, BounceInOut = 30,
    };
    static constexpr int Count = 31;

    // The eased fraction for a time fraction t in [0, 1] (t is clamped). Every curve gives 0
    // at 0 and 1 at 1; back and elastic curves overshoot in between.
    static float Interpolate(Type type, float t);
};

}  // namespace tmpl
