// The level writer: builds level files (".kdk") from a small text description
// and writes them in the current or any older layout that the game reads.
//
// A description is a list of lines, one statement each; '#' starts a
// comment, texts with blanks go in double quotes, positions are world units
// (a terrain cell is 2 units). Statements:
//
//   name "text"                    level name (also the menus' title)
//   description "text"
//   size W H                       cells across and down, 2..256 each
//   players N                      players the level is made for (header value 3)
//   header i value                 header value i (1..6)
//   flags n
//   colors A B                     the two kept colours (hex ARGB)
//   fog ARGB                       fog-of-war colour
//   values a b c                   the three kept values
//   textureset NAME DETAIL         texture set and archive detail (0..3)
//   tsentry INDEX TYPE ARGB TEXTURE    an entry of the texture set (for -t)
//   texture FILE                   a ground texture name (index in order)
//   ground TSINDEX TEXINDEX        texture-set and texture index of every vertex
//   paint TSINDEX TEXINDEX x0 y0 x1 y1   the same inside a rectangle
//   clouds SPEED MAXSPEED HUMIDITY MIN MAX
//   wind x y z
//   lightcolor n ARGB              level light n (1..3)
//   height flat H                  every vertex to H
//   height ramp x0 y0 x1 y1 H0 H1  adds a slope rising from H0 at (x0, y0) to H1 at (x1, y1)
//   height hill x y RADIUS H       adds a smooth hill (negative H: a basin)
//   height ring x y R0 R1 H        adds a ring-shaped ridge between radii R0 and R1
//   height wall x0 y0 x1 y1 THICK H [gap x y R]...   adds a wall, with gaps
//   height noise SEED AMPLITUDE SCALE   adds smooth value noise
//   water ID LEVEL [x0 y0 x1 y1]   a water body filling the ground below LEVEL
//   pathing CATEGORY SLOPE WATER   category 0..3: the steepest passable rise per
//                                  cell and whether water cells pass (pass|block)
//   player INDEX CLAN TEAM COMPUTER     a player slot (allied with its team)
//   start x y                      a start position
//   unit KIND OWNER x y ["name"]
//   building KIND OWNER x y FIRE HP ["name"]
//   object KIND x y ["name"]
//   static KIND x y BLOCK V1 V2 V3 ["name"]   BLOCK: obstacle radius (0: none)
//   wide KIND x y ["name"]
//   effect KIND x y FACTOR ["name"]
//   sound EVENT x y VOLUME
//   pair KIND x1 y1 x2 y2 ["name"]
//   waypoint "name" x y VALUE
//   aimarker "name" x y WEIGHT VALUE
//   horse TYPE x y COUNT VALUE ["name"]
//   waterpoint "name" x y
//   valuepair A B
//   light TYPE SET ARGB x y z dx dy dz RANGE ["name"]
//   alert KIND x y VALUE ROW ["name"]
//   camera "name" ex ey ez tx ty tz
//
// The writer computes the pathing of the four categories: a passability
// matrix per category, and for every category but building placement a
// region map of convex (rectangular) regions with symmetric links, portals on
// the shared borders and component numbers of the region graph. Category 0's
// regions also get the region values (the region's area in cells).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "World/Level.h"

struct LevelDescription;

namespace LevelWriter {

// Versions the writer can produce (all that the game reads).
const std::vector<float>& SupportedVersions();

// Parses a description and builds the level in memory. False with a message
// (naming the line) on a bad description.
bool BuildLevel(const std::string& text, Level& level, std::string* error);

// The texture-set file of the description's tsentry lines (empty when there
// are none).
bool BuildTextureSet(const std::string& text, std::vector<uint8_t>& out, std::string* error);

// Writes the level in the layout of the given version.
bool WriteLevel(const Level& level, float version, std::vector<uint8_t>& out, std::string* error);

// Builds the description's level and writes it in the newest layout to the
// file at path. The bytes go to a file of this process's own beside it, which
// is then renamed into place: processes writing the same path side by side
// never leave a reader a partial file. False with a message on a bad
// description or a failed write.
bool WriteLevelFile(const std::string& text, const std::string& path, std::string* error);

// Computes a category's region map from its passability matrix (columns x
// rows cells). Regions are rectangles of at most maxSide cells per side.
void ComputeRegionMap(const RegionMatrix& matrix, uint32_t columns, uint32_t rows, const Terrain* terrain,
                      PathingRegionMap& map, uint32_t maxSide = 16);

// Text of every field of a loaded level, for the dump tool and the tests.
std::string DumpLevel(const Level& level);

}  // namespace LevelWriter
