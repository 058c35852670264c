#pragma once

class QVRIPolyMesh;

/// Maker of poly meshes (reached through QVRPolyFactoryRetriever::GetPolyFactory).
class QVRIPolyFactory {
public:
  /// A new empty poly mesh with one reference, the caller's. QVR_S_OK, or QVR_E_FAIL with a null
  /// mesh when memory runs out.
  virtual long CreatePolyMesh(QVRIPolyMesh*& mesh) = 0;
  /// Deletes a mesh through the factory: drops the caller's reference (the mesh goes with its
  /// last one). Nothing for null.
  virtual void DeletePolyMesh(QVRIPolyMesh* mesh) = 0;

protected:
  QVRIPolyFactory() = default;
  virtual ~QVRIPolyFactory() = default;
};
