// The cube of the renderer's tests, demo scenes and benchmarks: 12 triangles
// (36 vertices) spanning -1..1 on each axis, wound counter-clockwise seen from
// outside, with face normals and a 0..1 texture square on every face.
// Header-only, for programs outside the module too.
#pragma once

// V has float members x, y, z, nx, ny, nz, u, v; out has room for 36.
template <class V>
void CubeMeshVertices(V* out)
{
    static const float kFaces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    int k = 0;
    for (auto& n : kFaces) {
        // Two axes spanning the face, with a x b = n.
        float a[3], b[3];
        if (n[0] != 0) {
            a[0] = 0; a[1] = n[0]; a[2] = 0;
            b[0] = 0; b[1] = 0; b[2] = 1;
        } else if (n[1] != 0) {
            a[0] = 0; a[1] = 0; a[2] = n[1];
            b[0] = 1; b[1] = 0; b[2] = 0;
        } else {
            a[0] = n[2]; a[1] = 0; a[2] = 0;
            b[0] = 0; b[1] = 1; b[2] = 0;
        }
        const float c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i : {0, 1, 2, 0, 2, 3}) {
            V& v = out[k++];
            v.x = n[0] + a[0] * c[i][0] + b[0] * c[i][1];
            v.y = n[1] + a[1] * c[i][0] + b[1] * c[i][1];
            v.z = n[2] + a[2] * c[i][0] + b[2] * c[i][1];
            v.nx = n[0];
            v.ny = n[1];
            v.nz = n[2];
            v.u = (c[i][0] + 1) * 0.5f;
            v.v = (c[i][1] + 1) * 0.5f;
        }
    }
}
