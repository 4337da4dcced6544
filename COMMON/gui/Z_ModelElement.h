// The model of a 3-D control: one animated Model instance placed in the
// screens' GUI 3-D frame with its own position, orientation, scale, colour
// and blend flag. Its bounding boxes are the model's attachment points of
// group 2, moved onto their bones and then into the world.
#pragma once

#include <vector>

#include "models/Model.h"
#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Color.h"

class Z_ModelElement
{
public:
    // Attachment-point group of the hit boxes.
    static constexpr uint32_t BOX_GROUP = 2;

    Z_ModelElement();
    // Position, orientation, scale, colour and blend; the other's model is
    // loaded again by name and its first animation started now.
    Z_ModelElement(const Z_ModelElement& other);
    Z_ModelElement& operator=(const Z_ModelElement& other);
    ~Z_ModelElement();

    // Loads the descriptor (a path) with the system and variant; nothing for
    // an empty name, variant -1 or no system. The working directory is the
    // system's folder during the load. On success the first animation state
    // with entries starts at the time. 1 when a model is loaded.
    int SetModel(ModelSystem* system, const Z_String& name, int32_t variant, uint32_t timeMs = 0);
    void Draw(uint32_t timeMs);
    void GetWorldPosition(Z_Vector* out) const;
    // The model's boxes in the world.
    std::vector<Z_OrientedBox> GetWorldBoxes() const;
    void DrawBounds(const Z_Color& color) const;
    uint32_t IntersectRay(const Z_Vector ray[2], Z_Vector* hit) const;
    uint32_t IsVisible(const void* frustum) const;
    Z_Matrix GetWorldMatrix() const;

    Model& GetModel() { return m_Model; }
    const Model& GetModel() const { return m_Model; }
    const Z_String& GetModelName() const { return m_Name; }

    Z_Vector m_Position;
    Z_Quaternion m_Orientation;
    Z_Vector m_Scale;
    Z_Color m_Color;
    uint32_t m_Blend;

private:
    Model m_Model;
    Z_String m_Name;
};
