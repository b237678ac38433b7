// Small value types shared by the graph and strip-chart wrappers.
#pragma once

namespace varnek {

enum class Axis { X, Y };  // the bottom and the left axis

enum class LineStyle {
    Solid,  // a line through the points, no markers
    Dash,
    Dot,
    PointsOnly,  // markers, no line
};

}  // namespace varnek
