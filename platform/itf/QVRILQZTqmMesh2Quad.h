#pragma once

#include <vector>

#include "QVRGeoOperator.h"
#include "QVRListVal.h"
#include "QVRPWXVirtualItf.h"

class QVRDylMesh;
class QVRExtPWXReplay;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRPWXOutput;
class QVRPWXStream;
class QVRSoftwareConfiguration;
class QVRTolerance;

/// Protected interface of the quad remesher operator, through which other modules drive it
/// without seeing its class. Its operations, in slot order after those of QVRPWXVirtualItf,
/// forward to the served operator's operations of the same names (those of the operator
/// framework, then the remesher's options, run and results, then record and dumps). An interface
/// that serves no operator any more raises the platform's null-pointer error.
class QVRILQZTqmMesh2Quad : public QVRPWXVirtualItf {
public:
  virtual int Run() = 0;
  virtual QVRGeoFactory* GetFactory() = 0;
  virtual const QVRString* GetOperatorId() = 0;
  virtual void SetOperatorId(QVRString id) = 0;
  virtual void EnableInterrupt(QVRPWXInterruptCallback callback) = 0;
  virtual QVRSoftwareConfiguration* GetSoftwareConfiguration() = 0;
  /// Null, or this interface when the operator is its own topological operator.
  virtual QVRILQZTqmMesh2Quad* IsTopological() = 0;
  virtual void DefineFactory(QVRGeoFactory* factory) = 0;
  virtual unsigned int GetSessionIdentifier() = 0;
  virtual void SetWarningMode(QVRPWXWarning mode) = 0;
  virtual QVRPWXWarning GetWarningMode() = 0;
  virtual void GetResultStatus(short& status, short& detail) = 0;
  virtual void SetResultStatus(short status, short detail) = 0;
  virtual short GetNumberOfReplay() = 0;
  /// The operator's extension object; made when it has none and `require` is set.
  virtual QVRExtGeoOperator* GetExtensible(bool require) = 0;
  virtual long DumpObjects(unsigned int flags, QVRechAttribute* attribute, QVRechSet* set) = 0;
  virtual QVRGeoOpTimer* GetTimer() = 0;
  virtual void SetRemeshInputOption(int method, bool reprojection, bool irregular) = 0;
  virtual void detect_sharp_edges(double angle) = 0;
  virtual void SetParameters(bool extrinsic, bool dominant, bool align, unsigned int iterations) = 0;
  virtual void AlignOnlyOnImposedBoundaries(std::vector<int>& vertexNums) = 0;
  virtual void DisableHoleCheck() = 0;
  virtual void fill_small_Holes(double threshold) = 0;
  virtual void SetListOfFixedVertices(QVRListValQVRMathPoint& points) = 0;
  virtual void GenerateAdjacencyMatrixMode(int mode) = 0;
  virtual void SetLevelOfReconstruction(int level) = 0;
  virtual void SetQualityParameters(bool bordersAlignment, int orientationType, bool smoothResult) = 0;
  virtual void SetMeshSizeParams(double size, double min, double max, unsigned char doNotSubdivide) = 0;
  virtual void SetSurfaceDensity(int nbFaces, unsigned char doNotSubdivide) = 0;
  virtual void NeedToCleandata() = 0;
  virtual int RunOperator() = 0;
  virtual QVRDylMesh* GetBaseMesh() = 0;
  virtual QVRIPolyMesh* GetPolyMesh() = 0;
  virtual double GetMeshSizeParam() = 0;
  virtual QVRExtPWXReplay* IsRecordable(short& major, short& minor) = 0;
  virtual void WriteInput(QVRPWXStream& stream) = 0;
  virtual void WriteOutput(QVRPWXStream& stream) = 0;
  virtual unsigned char ValidateOutput(QVRPWXStream& stream, QVRPWXOutput& out, int flag) = 0;
  virtual void Dump(QVRPWXOutput& out) = 0;
  virtual void DumpOutput(QVRPWXOutput& out) = 0;
};

/// Identifier of the interface.
extern const QVRIID IID_QVRILQZTqmMesh2Quad;

/// A new remesher operator on the mesh with its face count (poly road), behind its protected
/// interface with one reference, made by the provider of the services interface registered in the
/// object model; null without provider or on failure.
QVRILQZTqmMesh2Quad* QVRLQZTqmCreateMesh2TriQuad(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance,
                                                 QVRIPolyMesh* mesh, int nbFaces);
