#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRDylLists.h"
#include "QVRPWXVirtual.h"

class QVRDylMesh;
class QVRSoftwareConfiguration;
class QVRTolerance;

/// Fills one hole of a base mesh, given the hole's border vertices, and reports the vertices it
/// created. A small mesh (fewer than 128 faces, or a box diagonal below 10) is filled in place; on
/// a larger one a hole of four edges or fewer gets one face, and a larger hole is filled on a copy
/// of the two rows of faces round it whose new faces are then carried into the mesh, so that the
/// fill never works on the whole mesh. Made by QVRCreatePerformFillOneHole; one object serves one
/// hole:
///   QVRTqmPerformFillOneHole* f = QVRCreatePerformFillOneHole(configuration, tolerance, mesh, border);
///   f->SetBaseMeshParameters(100, 10);
///   if (f->Run() == 0) f->GetListOfNewVertex(newVertices);
///   delete f;
class QVRTQM_API QVRTqmPerformFillOneHole : public QVRPWXVirtual {
public:
  QVRTqmPerformFillOneHole() = default;
  QVRTqmPerformFillOneHole(const QVRTqmPerformFillOneHole&) : QVRPWXVirtual() {}
  QVRTqmPerformFillOneHole& operator=(const QVRTqmPerformFillOneHole&) = delete;
  const char* GetMetaClass() const override { return "QVRTqmPerformFillOneHole"; }
  /// Never deletes the mesh.
  ~QVRTqmPerformFillOneHole() override = default;

  /// Non-zero: a fill that the fill operator refuses is retried in its sharp mode.
  virtual void TrySharpOptionInErrorCase(unsigned char sharp) = 0;
  /// Stores two parameters of the caller's base mesh (100 and 10 by default); no operation reads
  /// them.
  virtual void SetBaseMeshParameters(int first, int second) = 0;
  /// Fills the hole. Returns 0 when the hole was filled; 2 without a mesh; 52 or 53 when a one-face
  /// closing was refused; 50 when the fill did not close the hole (the band could not be made, held
  /// no matching hole, or the fill was refused); the codes of QVRTqmBaseMeshServices::FillOneHole
  /// for the in-place fill. The mesh is changed only by a fill that succeeds.
  virtual QVRDylDiag Run() = 0;
  /// Empties `out` and appends the vertices that the last run created in the mesh.
  virtual void GetListOfNewVertex(QVRListPtrQVRDylVertex& out) = 0;
};

/// A new one-hole filler (deleted by the caller through its virtual destructor) of the hole of
/// `mesh` bounded by `border`, a copy of which it keeps. The configuration and the tolerance are
/// passed on to the fills (both may be null, neither is owned); the confusion length of the
/// tolerance (0.001 without one) matches vertices of the band to the border. Null only when memory
/// runs out. The mesh must outlive the filler.
QVRTQM_API QVRTqmPerformFillOneHole* QVRCreatePerformFillOneHole(QVRSoftwareConfiguration* configuration,
                                                                 QVRTolerance* tolerance, QVRDylMesh* mesh,
                                                                 QVRListPtrQVRDylVertex& border);
