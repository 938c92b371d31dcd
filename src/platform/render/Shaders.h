#pragma once

// The renderer's shaders, GLSL ES 3.00 without their version line (the program builder adds it). Variants
// are chosen by defines put after the version line:
// SKINNED (bone matrices from the Bones block), LIT (the directional light and ambient), SHADOWS (the
// light's shadow map darkens lit surfaces).

namespace platform::shaders {

// Put before a vertex shader that skins: the bone attributes, the Bones block and SkinMatrix().
inline constexpr const char* kSkinning = R"(
#ifdef SKINNED
layout(location = 4) in ivec4 aBoneIndices;
layout(location = 5) in vec4 aBoneWeights;
layout(std140) uniform Bones {
  mat4 uBones[128];
};
mat4 SkinMatrix() {
  return uBones[aBoneIndices.x] * aBoneWeights.x + uBones[aBoneIndices.y] * aBoneWeights.y +
         uBones[aBoneIndices.z] * aBoneWeights.z + uBones[aBoneIndices.w] * aBoneWeights.w;
}
#endif
)";

inline constexpr const char* kSurfaceVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;

uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform vec4 uUvTransform;  // scale in xy, offset in zw
#ifdef SHADOWS
uniform mat4 uLightViewProjection;
uniform float uNormalOffset;  // world units
uniform vec3 uLightDirection;
out vec4 vShadowPosition;
#endif
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;

void main() {
#ifdef SKINNED
  mat4 skin = SkinMatrix();
  vec4 world = skin * vec4(aPosition, 1.0);
  vec3 normal = mat3(skin) * aNormal;
#else
  vec4 world = uModel * vec4(aPosition, 1.0);
  vec3 normal = uNormalMatrix * aNormal;
#endif
  vNormal = normal;
  vUv = aUv * uUvTransform.xy + uUvTransform.zw;
  vColor = aColor;
#ifdef SHADOWS
  // Receivers look up the map a little off their surface, more where the light grazes it.
  vec3 n = normalize(normal);
  float grazing = 1.0 - clamp(dot(n, -uLightDirection), 0.0, 1.0);
  vShadowPosition = uLightViewProjection * vec4(world.xyz + n * uNormalOffset * (0.3 + grazing), 1.0);
#endif
  gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kSurfaceFragment = R"(precision highp float;
precision highp sampler2DShadow;

uniform sampler2D uMainTexture;
uniform vec4 uColor;
#ifdef LIT
uniform vec3 uLightDirection;  // the way the light travels
uniform vec3 uLightColor;      // colour times intensity
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
#endif
#ifdef SHADOWS
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;
uniform float uShadowStrength;
uniform float uShadowDepthBias;
uniform int uSoftShadows;
in vec4 vShadowPosition;
#endif

in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;

#ifdef SHADOWS
float Lit() {
  vec3 p = vShadowPosition.xyz / vShadowPosition.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float depth = p.z - uShadowDepthBias;
  if (uSoftShadows == 0) return texture(uShadowMap, vec3(p.xy, depth));
  // 3 x 3 taps, each filtered by the hardware comparison.
  float sum = 0.0;
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      sum += texture(uShadowMap, vec3(p.xy + vec2(float(x), float(y)) * uShadowTexel, depth));
    }
  }
  return sum / 9.0;
}
#endif

void main() {
  vec4 base = texture(uMainTexture, vUv) * uColor * vColor;
#ifdef LIT
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float diffuse = max(dot(n, -uLightDirection), 0.0);
#ifdef SHADOWS
  diffuse *= mix(1.0, Lit(), uShadowStrength);
#endif
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  base.rgb *= ambient + uLightColor * diffuse;
#endif
  fragColor = base;
}
)";

// Depth only, from the light.
inline constexpr const char* kShadowVertex = R"(layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main() {
#ifdef SKINNED
  gl_Position = uViewProjection * (SkinMatrix() * vec4(aPosition, 1.0));
#else
  gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0));
#endif
}
)";

inline constexpr const char* kShadowFragment = R"(precision mediump float;
void main() {}
)";

// The 2D overlay: pixel positions, straight-alpha colour.
inline constexpr const char* kOverlayVertex = R"(layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uTargetSize;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uTargetSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kOverlayFragment = R"(precision mediump float;
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

}  // namespace platform::shaders
