/*
 * Presents an operator as a platform interface, looking the operator up through Op() in every
 * forwarded call. The forwards are one-liners, so option values, results and rules of order are
 * the operator's own; the wrapper adds just its link data and its count. What concerns the
 * interface itself, such as identity, counting and the meta class, is answered here or by m_data.
 */
#pragma once

#include "QVRTqmMesh2Quad.h"

#include "QVRILQZTqmMesh2Quad.h"

/// The library's implementation of the protected remesher interface: a reference-counted wrapper
/// around one operator whose operations forward to the operator's own. The count is not atomic:
/// one wrapper is used from one thread at a time.
class QVRILQZTqmMesh2QuadImpl : public QVRILQZTqmMesh2Quad {
public:
  /// Serves the operator; with QVRPWXItfDeleteObject the operator goes with the last interface.
  QVRILQZTqmMesh2QuadImpl(QVRPWXVirtual& op, QVRPWXItfDestrBehavior behaviour);
  /// Serves the operator of another interface.
  explicit QVRILQZTqmMesh2QuadImpl(QVRPWXVirtualItf& other);
  // Reached through Release when the count gets to zero; it may destroy the operator too,
  // depending on what m_data gives back.
  ~QVRILQZTqmMesh2QuadImpl() override;

  /// The two creators of the meta class; null when memory runs out.
  static QVRPWXVirtualItf* CreateOnOperator(QVRPWXVirtual& op, QVRPWXItfDestrBehavior behaviour);
  // A wrapper from either creator already has a count of 1, so its receiver owes one Release
  // without calling AddRef first.
  static QVRPWXVirtualItf* CreateOnInterface(QVRPWXVirtualItf& other);
  /// The interface's meta class, registered at load.
  static const QVRPWXItfMetaClass MetaClass;

  // Identifiers are not compared here: m_data answers, and the wrapper passes itself along as the
  // interface that was asked.
  long QueryInterface(QVRIID iid, void** out) override;
  // Returns the new count; the first AddRef on a fresh wrapper gives 2.
  unsigned int AddRef() override { return ++m_count; }
  // Returns the remaining count. After a return of 0 the wrapper is gone and its pointer must not
  // be used again.
  unsigned int Release() override;
  const QVRPWXItfMetaClass* GetItfMetaClass() const override { return &MetaClass; }
  // Gives the link data itself and not a copy, so the pointer is good only while the wrapper
  // lives.
  QVRPWXItfInternalData* GetItfInternalData() override { return &m_data; }

  // Like the other forwards below, this ends in Op()'s error before anything runs when the link
  // has no operator of the expected class.
  int Run() override { return Op().Run(); }
  QVRGeoFactory* GetFactory() override { return Op().GetFactory(); }
  const QVRString* GetOperatorId() override { return Op().GetOperatorId(); }
  void SetOperatorId(QVRString id) override { Op().SetOperatorId(id); }
  void EnableInterrupt(QVRPWXInterruptCallback callback) override { Op().EnableInterrupt(callback); }
  QVRSoftwareConfiguration* GetSoftwareConfiguration() override { return Op().GetSoftwareConfiguration(); }
  // The pointer returned is this wrapper without an added reference, so a caller that keeps it has
  // to call AddRef.
  QVRILQZTqmMesh2Quad* IsTopological() override;
  void DefineFactory(QVRGeoFactory* factory) override { Op().DefineFactory(factory); }
  unsigned int GetSessionIdentifier() override { return Op().GetSessionIdentifier(); }
  void SetWarningMode(QVRPWXWarning mode) override { Op().SetWarningMode(mode); }
  QVRPWXWarning GetWarningMode() override { return Op().GetWarningMode(); }
  void GetResultStatus(short& status, short& detail) override { Op().GetResultStatus(status, detail); }
  void SetResultStatus(short status, short detail) override { Op().SetResultStatus(status, detail); }
  short GetNumberOfReplay() override { return Op().GetNumberOfReplay(); }
  // With require false this is a plain lookup that may give null; RequireExtensible is called only
  // when there is no extension yet and one is demanded.
  QVRExtGeoOperator* GetExtensible(bool require) override;
  long DumpObjects(unsigned int flags, QVRechAttribute* attribute, QVRechSet* set) override {
    return Op().DumpObjects(flags, attribute, set);
  }
  QVRGeoOpTimer* GetTimer() override { return Op().GetTimer(); }
  void SetRemeshInputOption(int method, bool reprojection, bool irregular) override {
    Op().SetRemeshInputOption(method, reprojection, irregular);
  }
  void detect_sharp_edges(double angle) override { Op().detect_sharp_edges(angle); }
  void SetParameters(bool extrinsic, bool dominant, bool align, unsigned int iterations) override {
    Op().SetParameters(extrinsic, dominant, align, iterations);
  }
  // With QVRTqmMesh2QuadImp behind the wrapper, repeated calls add up and an empty vector changes
  // nothing.
  void AlignOnlyOnImposedBoundaries(std::vector<int>& vertexNums) override { Op().AlignOnlyOnImposedBoundaries(vertexNums); }
  void DisableHoleCheck() override { Op().DisableHoleCheck(); }
  void fill_small_Holes(double threshold) override { Op().fill_small_Holes(threshold); }
  void SetListOfFixedVertices(QVRListValQVRMathPoint& points) override { Op().SetListOfFixedVertices(points); }
  void GenerateAdjacencyMatrixMode(int mode) override { Op().GenerateAdjacencyMatrixMode(mode); }
  void SetLevelOfReconstruction(int level) override { Op().SetLevelOfReconstruction(level); }
  void SetQualityParameters(bool bordersAlignment, int orientationType, bool smoothResult) override {
    Op().SetQualityParameters(bordersAlignment, orientationType, smoothResult);
  }
  void SetMeshSizeParams(double size, double min, double max, unsigned char doNotSubdivide) override {
    Op().SetMeshSizeParams(size, min, max, doNotSubdivide);
  }
  void SetSurfaceDensity(int nbFaces, unsigned char doNotSubdivide) override { Op().SetSurfaceDensity(nbFaces, doNotSubdivide); }
  void NeedToCleandata() override { Op().NeedToCleandata(); }
  int RunOperator() override;
  // Fetching a result affects ownership: QVRTqmMesh2QuadImp marks a non-null mesh as handed out
  // and from then on leaves its release to the taker, unless NeedToCleandata was called.
  QVRDylMesh* GetBaseMesh() override { return Op().GetBaseMesh(); }
  QVRIPolyMesh* GetPolyMesh() override { return Op().GetPolyMesh(); }
  double GetMeshSizeParam() override { return Op().GetMeshSizeParam(); }
  QVRExtPWXReplay* IsRecordable(short& major, short& minor) override { return Op().IsRecordable(major, minor); }
  void WriteInput(QVRPWXStream& stream) override { Op().WriteInput(stream); }
  void WriteOutput(QVRPWXStream& stream) override { Op().WriteOutput(stream); }
  unsigned char ValidateOutput(QVRPWXStream& stream, QVRPWXOutput& out, int flag) override {
    return Op().ValidateOutput(stream, out, flag);
  }
  void Dump(QVRPWXOutput& out) override { Op().Dump(out); }
  void DumpOutput(QVRPWXOutput& out) override { Op().DumpOutput(out); }

private:
  /// The served operator; the platform's null-pointer error when there is none.
  QVRTqmMesh2Quad& Op();

  // Filled by both constructors and undone by the destructor through Remove.
  QVRPWXItfInternalData m_data;
  // Starts at 1 for the creator's reference. Being unsigned it cannot go below zero, so each
  // Release must match one reference.
  unsigned int m_count = 1;
};
