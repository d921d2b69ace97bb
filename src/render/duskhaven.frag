#version 330 core
// The one fragment stage of the program. Textures hold the game's raw 16-bit pixels, whose top
// bit arrives as alpha: it means "transparent where 0" only for the camera masks and the
// see-through 2D picture and the sprites; everywhere else the pixels are shown opaque whatever
// that bit says.

in vec2 fragTexCoord;
in vec3 viewNormal;

// FIXED_GAME_STATE and FIXED_RENDER_TYPE: see the vertex stage.
#ifdef FIXED_GAME_STATE
#define gameState FIXED_GAME_STATE
#else
uniform int gameState;
#endif
#ifdef FIXED_RENDER_TYPE
#define renderType FIXED_RENDER_TYPE
#else
uniform int renderType;
#endif
uniform sampler2D diffuse;
uniform vec3 envLight;    // ambient colour of the current camera
uniform vec4 debugColor;

out vec4 fragColor;

// Share of a model's brightness that comes from a light at the viewer; the rest is the camera's
// ambient colour. A light at the eye keeps every visible face readable whichever way the stored
// normals point, and keeps the fixed-camera pictures' look of soft frontal lighting.
const float kHeadlight = 0.6;

// One chain of choices without early returns: once the two uniforms are fixed at compile time,
// only the chosen branch remains.
void main() {
  if (gameState == 1) {
    fragColor = vec4(texture(diffuse, fragTexCoord).rgb, 1.0);
  } else if (gameState == 2) {
    vec4 texel = texture(diffuse, fragTexCoord);
    if (texel.a < 0.5) discard;
    fragColor = vec4(texel.rgb, 1.0);
  } else if (renderType == -1) {
    fragColor = debugColor;
  } else {
    vec4 texel = texture(diffuse, fragTexCoord);
    if ((renderType == 2 || renderType == 4) && texel.a < 0.5) {
      // No fragment at all: neither colour nor depth, so only the opaque mask pixels hide models
      // and a sprite shows only its drawn pixels.
      discard;
    }
    if (renderType == 3 || renderType == 5) {
      float lengthSquared = dot(viewNormal, viewNormal);
      float facing = lengthSquared > 0.0 ? abs(viewNormal.z) * inversesqrt(lengthSquared) : 1.0;
      vec3 light = min(envLight + vec3(kHeadlight * facing), vec3(1.0));
      fragColor = vec4(texel.rgb * light, 1.0);
    } else {
      fragColor = vec4(texel.rgb, 1.0);
    }
  }
}
