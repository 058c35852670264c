#pragma once

#include "QVRTqmExport.h"

#include "QVRGeoOperator.h"
#include "QVRListVal.h"
#include "QVRString.h"

#include <vector>

class QVRDylMesh;
class QVRPWXStream;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRSoftwareConfiguration;
class QVRTolerance;

/// Quad remesher front end: turns a triangle poly mesh into a quad-dominant base mesh (base road)
/// or a remeshed poly mesh (poly road) through the field-aligned remesher. Made by one of the two
/// QVRTqmCreateMesh2TriQuad factories and deleted through its virtual destructor. Options are set
/// through the setters in any order (the last call wins, except AlignOnlyOnImposedBoundaries, which
/// accumulates), then Run (0 on success, 0x80004005 on failure), then the getters.
///
/// Vertex numbers given to the setters are 1-based numbers of the input poly mesh.
class QVRTQM_API QVRTqmMesh2Quad : public QVRGeoOperator {
public:
  /// Identifier of the operator, "QVRTqmMesh2Quad"; set at load, before any operator exists.
  static const QVRString _OperatorId;

  ~QVRTqmMesh2Quad() override;
  const char* GetMetaClass() const override { return "QVRTqmMesh2Quad"; }
  /// The run road itself (Run adds the operator timer around it): 0 or 0x80004005.
  using QVRGeoOperator::RunOperator;

  /// Pre-remeshes the input before the run: method 1 the isotropic remesher (with reprojection
  /// onto the input on request), any other value one step of Loop smoothing. The run does it only
  /// when the operator was given a tolerance; `irregular` is kept for the dump only.
  virtual void SetRemeshInputOption(int method, bool reprojection, bool irregular) = 0;
  /// Crease angle in degrees handed to the remesher; 0 or below: no crease detection (default).
  virtual void detect_sharp_edges(double angle) = 0;
  /// Field smoothing (extrinsic or intrinsic), quad-dominant or pure-quad output, border
  /// alignment and smoothing iterations; only then does the remesher receive these four.
  virtual void SetParameters(bool extrinsic, bool dominant, bool align, unsigned int iterations) = 0;
  /// Appends input vertex numbers along which the field aligns (an empty list changes nothing)
  /// and turns border alignment on.
  virtual void AlignOnlyOnImposedBoundaries(std::vector<int>& vertexNums) = 0;
  /// Switches off the recovery of input holes that the remesher closed.
  virtual void DisableHoleCheck() = 0;
  /// Chooses the recovery of the input holes that the remesher covered (default 2.0): above 0 the
  /// recovery that decides all holes at once, on holes of at least 2 % of the result's diagonal
  /// whatever the value; 0 or below the one that takes the holes from the largest down, every
  /// hole.
  virtual void fill_small_Holes(double threshold) = 0;
  /// Points the border matching keeps; replaces the earlier list.
  virtual void SetListOfFixedVertices(QVRListValQVRMathPoint& points) = 0;
  /// Adjacency-matrix mode of the remesher (default 1).
  virtual void GenerateAdjacencyMatrixMode(int mode) = 0;
  /// Level of reconstruction; a level above 0 sets the singularity reduction level to level - 1,
  /// others change nothing.
  virtual void SetLevelOfReconstruction(int level) = 0;
  /// Quality options; orientation type 2 also sets the adjacency-matrix mode to 2.
  virtual void SetQualityParameters(bool bordersAlignment, int orientationType, bool smoothResult) = 0;
  /// Drives the remesher by size: `max` is the edge length it gets. Model units.
  virtual void SetMeshSizeParams(double size, double min, double max, unsigned char doNotSubdivide) = 0;
  /// Target face count (base road only; the poly road keeps its count) and the no-subdivision flag.
  virtual void SetSurfaceDensity(int nbFaces, unsigned char doNotSubdivide) = 0;
  /// Stored and not used.
  virtual void SetTargetMeshSupport(QVRIPolyMesh* support) = 0;
  /// The destructor then also releases the input mesh and the results.
  virtual void NeedToCleandata() = 0;
  /// Base mesh of the last successful base-road run, or null. No reference is added, but once
  /// handed out the mesh is the caller's, who releases it (the operator then releases it only when
  /// NeedToCleandata was called). A result never handed out is released by the next run or by the
  /// operator's end.
  virtual QVRDylMesh* GetBaseMesh() = 0;
  /// Poly mesh of the last successful poly-road run, or null; ownership as GetBaseMesh.
  virtual QVRIPolyMesh* GetPolyMesh() = 0;
  /// Edge length the remesher used in the last run, -1.0 before.
  virtual double GetMeshSizeParam() = 0;

protected:
  explicit QVRTqmMesh2Quad(QVRGeoFactory* factory) : QVRGeoOperator(factory) {}
};

/// Base-road operator on the factory, configuration and tolerance (all may be null) and the mesh
/// to convert (borrowed, no reference taken). Null when memory runs out.
QVRTQM_API QVRTqmMesh2Quad* QVRTqmCreateMesh2TriQuad(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                                                     QVRTolerance* tolerance, QVRIPolyMesh* mesh);
/// Poly-road operator with its own factory; a face count below 1 takes the mesh's triangle count.
/// Null when memory runs out.
QVRTQM_API QVRTqmMesh2Quad* QVRTqmCreateMesh2TriQuad(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance,
                                                     QVRIPolyMesh* mesh, int nbFaces);

/// Replay of an input record written by the operator's WriteInput: a new base-road operator (or a
/// poly-road one when the record says so) with the recorded input and options, that releases its
/// input and results when deleted; the caller deletes it. The stream's replay factory receives the
/// recorded polygon and serves as the operator's factory. Null, with a message on the debug stream,
/// for a truncated or inconsistent record (every key, type and count is checked), without replay
/// factory, or when memory runs out; nothing read is leaked.
QVRTQM_API QVRTqmMesh2Quad* QVRLoadQVRTqmMesh2Quad(QVRPWXStream& stream);
