#version 440
// Keeps what lies inside a rounded rectangle the size of the item (radius in
// pixels of the item), with a one-pixel soft edge.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float itemWidth;
    float itemHeight;
    float radius;
};

layout(binding = 1) uniform sampler2D source;

void main()
{
    vec2 itemSize = vec2(itemWidth, itemHeight);
    vec2 p = qt_TexCoord0 * itemSize;
    vec2 half_ = itemSize * 0.5;
    vec2 q = abs(p - half_) - (half_ - vec2(radius));
    float outside = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    float coverage = clamp(0.5 - outside, 0.0, 1.0);
    fragColor = texture(source, qt_TexCoord0) * coverage * qt_Opacity;
}
