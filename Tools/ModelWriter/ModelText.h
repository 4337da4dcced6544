// The model writer's text description: one model (descriptor, skeleton,
// meshes and skins) described in lines of words, turned into the model's
// files. Lines are "keyword values..."; "#" starts a comment; names are
// single words; bones and clips are named by name or by index.
//
//   model NAME [version 300|301|302] [group ID]
//       The descriptor NAME.mdl (version 302 by default) and its animation
//       group id.
//   bone NAME PARENT|- X Y Z [flags F] [marker M] [vector X Y Z]
//        [orient AX AY AZ DEGREES]
//       A bone of the skeleton NAME.ani, placed at X Y Z in its parent's
//       frame; flags are the bits game code tests (decimal or 0x...).
//   clip NAME DURATION
//   key BONE TIME [pos X Y Z] [rot AX AY AZ DEGREES]
//       Key frames of the last clip; TIME is 0..1 of the clip and keys of a
//       bone are given in ascending time. A root that moves gives root motion.
//   mesh NAME [material MATERIAL]
//       Starts a variant whose mesh is NAME.msh, the union of the shapes
//       that follow:
//   box X0 Y0 Z0 X1 Y1 Z1 [bone B]
//   cylinder X Y Z RADIUS HEIGHT [segments N] [rings N] [bones B...]
//   sphere X Y Z RADIUS [slices N] [stacks N] [bone B]
//       Each vertex moves rigidly with its bone (a cylinder shares its rings
//       out among its bones, bottom to top).
//   skin
//       Writes NAME.aux, the skin binding of the current mesh.
//   variantmap I...
//       Model variant -> variant index, -1 for none (default: one per mesh).
//   state NAME [loop] [random]
//   entry [clip C] [mesh I] [weight W] [children I...] [effects I...]
//       An entry of the last state; without lists it shows every child and
//       effect.
//   event TIME COMMAND [ARG...] [version 100] [noreport]
//       A script command record of the last entry: the command index and its
//       argument words (integers, or floats written with a point).
//   marker ID TIME NAME
//   child FILE [version 100..103] [bone B] [childbone I] [state S]
//         [variants I...] [groups I...] [values I...] [independent] [stream N]
//   effect FILE [bone B] [variants I...] [groups I...]
//       Without a variant list an attachment exists in every variant.
//   point GROUP box|pick|collision CX CY CZ HX HY HZ [rotz DEGREES] [bone B] [follow]
//   point GROUP sphere CX CY CZ RADIUS [bone B] [follow]
//   point GROUP footprint CX CY SX SY [rotz DEGREES]
//       Attachment points (oriented boxes by half-extents; a sphere is the
//       box around it, a footprint a flat box of full sizes SX SY).
//   textureset ids I... names NAME...
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Tools/ModelWriter/ModelFiles.h"
#include "Tools/ModelWriter/ModelGeometry.h"

struct ModelMeshPart
{
    std::string name;
    std::string material;
    Geometry geometry;
    bool skinned = false;
};

struct ModelProject
{
    std::string name;
    DescriptorDesc descriptor;
    AnimDataDesc skeleton;  // no bones: the model has no skeleton
    std::vector<ModelMeshPart> meshes;
    bool explicitVariantMap = false;
};

// Parses a description; false with "line N: ..." in error on a bad line.
bool ParseModelText(const std::string& text, ModelProject& out, std::string& error);
// The files of a project, by file name: NAME.mdl, NAME.ani (with bones),
// one .msh per mesh and one .aux per skinned mesh.
bool BuildModelFiles(const ModelProject& project, std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                     std::string& error);
// Builds the files and writes them into a host folder.
bool WriteModelFiles(const ModelProject& project, const std::string& folder, std::string& error);
