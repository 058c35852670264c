#pragma once

#include "QVRSurfaceDistance.h"

#include <vector>

class QVRDylMesh;
class QVRDylVertex;
class QVRIPolyMesh;

/// Pulls a base mesh that stands for a triangle surface onto the parts of it that it misses (a thin
/// tip between its vertices) or strays from: round by round, the farthest point of the two-sided
/// distance is found (a surface vertex farthest from the mesh, read as fans and as its quads' flatter
/// splits, or a sample of a face farthest from the surface), and one of the mesh vertices nearest to
/// it moves towards it, the whole way or a part of it, alone, with one or two rings round it
/// following part of its way onto the surface, or with its first ring relaxed onto the surface.
/// A round is kept only when no face it changes gets a corner turned against the face or loses its
/// area, the mesh stays valid with its topology (QVRMeshValidity), the farthest point gets nearer
/// and the two-sided distance, sampled `spacing` apart on the faces (QVRSurfaceDistance::SampleFace)
/// and from every surface vertex, does not grow. The rounds end when the farthest point cannot be
/// brought nearer, at the goal or after the most rounds. The vertices move only: faces and their corners
/// stay. When the rounds end no nearer than the mesh started, every vertex goes back.
class QVRSurfacePull {
public:
  /// Keeps the surface (not owned); the faces are sampled `spacing` apart.
  QVRSurfacePull(QVRIPolyMesh* surface, double spacing);

  /// Vertices of an edge whose faces' normals lie further apart than this (degrees) stay where they
  /// are (feature lines); none stays so when not above 0 (the default). Border vertices stay.
  void SetFeatureAngle(double degrees) { m_featureAngle = degrees; }
  /// The rounds end once the distance is within this (none before the first when it already is);
  /// 0 by default: until no round helps.
  void SetGoal(double distance) { m_goal = distance; }
  /// Rounds tried at most (40 by default).
  void SetMaxRounds(int rounds) { m_maxRounds = rounds; }

  /// Pulls the mesh; returns the number of rounds kept (0: the mesh is as it was).
  int Run(QVRDylMesh* mesh);

  /// The two-sided distance before and after the last Run, sampled as the pull measures it; -1
  /// when it could not be measured.
  double Before() const { return m_before; }
  double After() const { return m_after; }

private:
  QVRIPolyMesh* m_surface;
  QVRSurfaceDistance m_distance;
  std::vector<QVRMathPoint> m_surfaceVertices;
  double m_spacing;
  double m_featureAngle = 0.0;
  double m_goal = 0.0;
  int m_maxRounds = 40;
  double m_before = -1.0;
  double m_after = -1.0;
};
