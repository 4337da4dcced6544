// The sky: a textured, coloured cube around the camera's eye drawn before the
// world. Mission scripts switch it on and off, retexture and recolour it.
#pragma once

#include <cstdint>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

class SkyBox
{
public:
    // The previous flag; the first call loads the material and the default
    // texture.
    static int32_t SetEnabled(int32_t flag);
    static int32_t IsEnabled();
    // Loads the name with the extension "tga" (any other replaced); 1 when it
    // loaded and became the current texture, else 0 and the current texture
    // stays.
    static int32_t LoadTexture(const Z_String& name);
    // The name a texture request loads ("Clouds.bmp" -> "Clouds.tga").
    static Z_String TextureFileName(const Z_String& name);
    static void SetColor(const Z_Color& colour);
    // Draws the cube around the eye (nothing while disabled); the cinematic
    // form also turns it about the vertical by the camera's heading.
    static void Draw(const Z_Vector& eye);
    static void DrawCinematic(const Z_Vector& eye, const Z_Vector& forward);
    // Forgets the material and textures (shut-down).
    static void Shutdown();
    static uint32_t GetDrawCount();
};
