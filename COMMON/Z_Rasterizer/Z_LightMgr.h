// Hands out the device's hardware lights and switches them off and on as a
// group. The ambient pseudo-light (kind 4) sets the device's ambient light.
#pragma once
#include <cstdint>

#include "Z_Rasterizer/Z_RastTable.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_Vector.h"

struct Z_Light {
    uint32_t kind;   // 1 point, 2 spot, 3 directional, 4 ambient
    uint32_t index;  // device light index
    Z_Color diffuse;
    Z_Color specular;
    Z_Color ambient;
    Z_Vector position;
    Z_Vector direction;
    float range;     // kind 4: the ambient intensity
    float attenuation0, attenuation1, attenuation2;
    float theta, phi;

    Z_Light();
    void SetDirectional(const Z_Color& colour, const Z_Vector& dir);
    void SetAmbient(const Z_Color& colour, float intensity);
};

class Z_LightMgr {
public:
    static void Init(uint32_t count);
    static void Shutdown();
    static Z_RastHandle CreateLight();
    static Z_RastHandle DestroyLight(Z_RastHandle handle);
    static uint32_t EnableLight(Z_RastHandle handle, uint32_t on);
    static void Reapply(uint32_t on, uint32_t restore);
    static int32_t SetAmbient(float intensity, const Z_Color& colour);
    static int32_t SetAmbientIntensity(float intensity);

    static uint32_t GetLightCount();
    static bool IsEnabled(uint32_t index);

    // Read directly by the world.
    static Z_Color sAmbientColor;
    static float sAmbientIntensity;
};
