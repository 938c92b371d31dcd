#pragma once

// The renderer's shaders, GLSL ES 3.00 without their version line (the program builder adds it). Variants
// are chosen by defines put after the version line:
// SKINNED (bone matrices from the Bones block), LIT (the directional light and ambient), SHADOWS (the
// light's shadow map darkens lit surfaces). Every fragment shader of the 3D scene starts with kFrameFragment:
// the Frame block (sky, fog and the slow-motion grade, the same for every draw of a camera) and the
// functions that apply it.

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

// Put before a fragment shader of the 3D scene. The grade is linear in the colour (a colour matrix and a
// vignette factor), so grading each draw before blending equals grading the finished picture.
inline constexpr const char* kFrameFragment = R"(precision highp float;
layout(std140) uniform Frame {
  vec4 uSkyZenith;      // rgb
  vec4 uSkyHorizon;     // rgb
  vec4 uSkyNadir;       // rgb: the far ground's haze, looking down
  vec4 uEye;            // xyz: the camera
  vec4 uFog;            // x: start, y: 1 / (end - start), z: 1 with fog, 0 without
  vec4 uGrade[3];       // the colour matrix's columns
  vec4 uVignette;       // x: strength (0 none), y: 1 / target width, z: 1 / target height, w: aspect
};

vec3 SkyColour(vec3 direction) {
  // Flat at the horizon from both sides, so it shows no crease there.
  float y = direction.y;
  if (y >= 0.0) return mix(uSkyHorizon.rgb, uSkyZenith.rgb, smoothstep(0.0, 0.7, y));
  return mix(uSkyHorizon.rgb, uSkyNadir.rgb, smoothstep(0.0, 0.3, -y));
}

// Far surfaces fade into the sky behind them, so the ground has no edge. `mode` 1 mixes towards the sky
// (opaque and alpha-blended draws), 2 fades an additive draw out.
vec3 Fogged(vec3 colour, vec3 world, float mode) {
  if (uFog.z == 0.0 || mode == 0.0) return colour;
  vec3 toSurface = world - uEye.xyz;
  float distance = length(toSurface);
  float f = smoothstep(0.0, 1.0, clamp((distance - uFog.x) * uFog.y, 0.0, 1.0));
  if (mode == 2.0) return colour * (1.0 - f);
  return mix(colour, SkyColour(toSurface / max(distance, 1e-4)), f);
}

vec3 Graded(vec3 colour) {
  if (uVignette.x == 0.0) return colour;
  colour = mat3(uGrade[0].xyz, uGrade[1].xyz, uGrade[2].xyz) * colour;
  vec2 p = gl_FragCoord.xy * uVignette.yz * 2.0 - 1.0;
  p.x *= uVignette.w;
  return colour * (1.0 - uVignette.x * smoothstep(0.35, 1.25, dot(p, p)));
}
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
out vec3 vWorld;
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
  vWorld = world.xyz;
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

inline constexpr const char* kSurfaceFragment = R"(precision highp sampler2DShadow;

uniform sampler2D uMainTexture;
uniform vec4 uColor;
uniform float uFogMode;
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
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;

#ifdef SHADOWS
float Lit() {
  vec3 p = vShadowPosition.xyz / vShadowPosition.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float depth = p.z - uShadowDepthBias;
  if (uSoftShadows == 0) return texture(uShadowMap, vec3(p.xy, depth));
  // Four taps on a rotated grid, each a 2 x 2 comparison filtered by the hardware: a soft edge over about
  // four texels for less than half the lookups of a 3 x 3 kernel.
  vec2 a = vec2(0.5, 1.5) * uShadowTexel;
  vec2 b = vec2(1.5, -0.5) * uShadowTexel;
  return 0.25 * (texture(uShadowMap, vec3(p.xy + a, depth)) + texture(uShadowMap, vec3(p.xy - a, depth)) +
                 texture(uShadowMap, vec3(p.xy + b, depth)) + texture(uShadowMap, vec3(p.xy - b, depth)));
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
  fragColor = vec4(Graded(Fogged(base.rgb, vWorld, uFogMode)), base.a);
}
)";

// The backdrop of a camera that clears to its sky: one triangle over the whole target at the far plane,
// each pixel the sky in its direction (below the horizon, the haze of ground too far to see).
inline constexpr const char* kSkyVertex = R"(uniform mat4 uInverseViewProjection;
uniform vec3 uEyePosition;
out vec3 vRay;
void main() {
  vec2 ndc = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  vec4 far = uInverseViewProjection * vec4(ndc, 1.0, 1.0);
  vRay = far.xyz / far.w - uEyePosition;
  gl_Position = vec4(ndc, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(in vec3 vRay;
out vec4 fragColor;
void main() { fragColor = vec4(Graded(SkyColour(normalize(vRay))), 1.0); }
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
