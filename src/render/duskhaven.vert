#version 330 core
// The one vertex stage of the program. `gameState` picks the kind of frame first: the 2D video
// buffer draws never set `renderType`, which then still holds the last main-game value.

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;   // absent (0, 0) in the debug layout
layout(location = 2) in vec3 normal;     // present in the model layout only

// The renderer also builds one program per kind of draw from this file, with FIXED_GAME_STATE and
// FIXED_RENDER_TYPE defined: the choices below then fold away when compiling, and no fragment
// pays for the kinds it is not.
#ifdef FIXED_GAME_STATE
#define gameState FIXED_GAME_STATE
#else
uniform int gameState;   // 0 main-game 3D frame, 1 opaque 2D picture, 2 see-through 2D picture
#endif
#ifdef FIXED_RENDER_TYPE
#define renderType FIXED_RENDER_TYPE
#else
uniform int renderType;  // 1 background, 2 camera masks, 3 player, 4 sprite, 5 item, -1 debug shapes
#endif
uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;
uniform mat4 boneOffset;

out vec2 fragTexCoord;
out vec3 viewNormal;

void main() {
  fragTexCoord = texCoord;
  viewNormal = vec3(0.0);

  if (gameState != 0 || renderType == 1 || renderType == 2) {
    // Full-screen pictures and mask quads are built in normalised device coordinates already;
    // the mask quads' z carries their depth and must arrive untouched.
    gl_Position = vec4(position, 1.0);
  } else if (renderType == 3) {
    mat4 modelBone = model * boneOffset;
    gl_Position = projection * view * modelBone * vec4(position, 1.0);
    viewNormal = mat3(view * modelBone) * normal;
  } else if (renderType == 5) {
    gl_Position = projection * view * model * vec4(position, 1.0);
    viewNormal = mat3(view * model) * normal;
  } else {
    // Debug shapes and sprites are built in world space.
    gl_Position = projection * view * vec4(position, 1.0);
  }
}
