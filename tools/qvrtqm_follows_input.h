#pragma once

#include <string>

class QVRDylMesh;
class QVRFyrPolygon;

/// Whether a base mesh handed out for the polygon follows it: of the polygon's topology (its
/// components, their Euler characteristics and border loops) and no farther from it, sampled both
/// ways, than `share` of the polygon's bounding-box diagonal. When not, `why` says what is wrong.
bool FollowsInput(QVRDylMesh* mesh, QVRFyrPolygon* polygon, double share, std::string& why);
