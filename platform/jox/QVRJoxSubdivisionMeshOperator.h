#pragma once

class QVRDylMesh;

/// Base of the operators on a subdivision base mesh. The operator works on a mesh it does not own
/// (no reference is taken: the mesh must outlive it) and is deleted through its virtual destructor.
class QVRJoxSubdivisionMeshOperator {
public:
  virtual ~QVRJoxSubdivisionMeshOperator() = default;
  QVRJoxSubdivisionMeshOperator(const QVRJoxSubdivisionMeshOperator&) = delete;
  QVRJoxSubdivisionMeshOperator& operator=(const QVRJoxSubdivisionMeshOperator&) = delete;

  /// Version level of the platform whose behaviour the operator follows (the current level by
  /// default).
  void SetVersionningLevel(int level) { m_level = level; }
  int GetVersionningLevel() const { return m_level; }
  QVRDylMesh* GetMesh() const { return m_mesh; }

protected:
  explicit QVRJoxSubdivisionMeshOperator(QVRDylMesh* mesh);

private:
  QVRDylMesh* m_mesh;
  int m_level;
};
