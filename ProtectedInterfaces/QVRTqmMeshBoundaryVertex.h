#pragma once

#include "QVRTqmExport.h"

#include "QVRRawColl.h"

class QVRVertex;

/// A point of a segmented mesh where open region boundaries end; its valence is the number of
/// boundaries ending there. Reference counted: born with the count 1, Release deletes it when the
/// count falls below 1. The model vertex is the caller's.
class QVRTQM_API QVRTqmMeshBoundaryVertex {
public:
  QVRTqmMeshBoundaryVertex(const QVRTqmMeshBoundaryVertex&) = delete;
  QVRTqmMeshBoundaryVertex& operator=(const QVRTqmMeshBoundaryVertex&) = delete;

  /// The new count.
  virtual int AddRef() = 0;
  virtual void Release() = 0;
  /// The point number (a vertex number on a poly mesh).
  virtual int GetIndex() const = 0;
  /// The QVRTqmMeshRegionBoundary pointers ending here (borrowed: null and 0 when none).
  virtual int GetAllBoundaries(const QVRRawCollPV*& boundaries) const = 0;
  virtual int GetValence() const = 0;
  virtual void SetQVRVertex(QVRVertex* vertex) = 0;
  virtual QVRVertex* GetQVRVertex() = 0;

protected:
  QVRTqmMeshBoundaryVertex() = default;
  virtual ~QVRTqmMeshBoundaryVertex() = default;
};
